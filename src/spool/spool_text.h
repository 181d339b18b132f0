// The listing as text for a queue whose filters render documents for a modern printer, and as
// plain ASCII for a queue whose printer prints nothing but ASCII text.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The listing's bytes as UTF-8 text, as a line printer of the PC would have printed them: every
// character of code page 437 as its Unicode equivalent; carriage return, line feed, form feed,
// tab and backspace kept, for the text filter moves the print position with them as that
// printer did; every other control code (the zero byte, the bell, escape, delete ...) dropped,
// since such a printer printed nothing for it and did not move on.
std::string listing_as_text(std::string_view bytes);

// The same text with every character outside ASCII replaced by the stand-in the screen shows
// where the terminal cannot show the picture (box corners "+", accented letters their plain
// letter): a text-only printer's filter drops a whole job for one character it cannot print.
std::string listing_as_ascii(std::string_view bytes);

}  // namespace platform
