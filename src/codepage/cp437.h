// Code page 437, the character set of the screen model, against Unicode: the pictures shown for
// every byte, the byte a typed character stands for, and plain ASCII stand-ins for terminals
// that cannot show the pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace console {

// The picture of a byte as a Unicode code point; the control codes 1-31 and 127 have pictures
// too (1 is a smiling face, 127 a little house). 0 shows as a blank.
char32_t cp437_to_unicode(std::uint8_t byte) noexcept;

// The byte whose picture is `code_point`, if code page 437 has it. Code points below 128 are
// their own bytes; the pictures of the control codes map back to the control codes.
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point) noexcept;

// The nearest printable ASCII character to a byte's picture (box corners become "+", accented
// letters their plain letter), for terminals whose character set lacks the picture.
char cp437_to_ascii(std::uint8_t byte) noexcept;

// Appends `code_point` to `text` encoded as UTF-8, in one to four bytes.
void append_utf8(std::string& text, char32_t code_point);

}  // namespace console
