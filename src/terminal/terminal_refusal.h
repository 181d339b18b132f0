// Whether the program can run on the terminal of standard input and output, and the line width
// its size gives.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

// The window size the terminal on `fd` reports; zeros when it reports none.
TerminalSize window_size(int fd);

// Why the program cannot run on standard input and output as far as it can tell without the
// terminal's description (not a terminal, no type in TERM), or nothing. Touches nothing.
std::optional<std::string> terminal_refusal();

// Why the program cannot run on the terminal whose description the library has just read
// (`described`; false when it found none for the type in TERM): a type without cursor
// addressing, a terminal too small; or nothing, and then `size` is its size.
std::optional<std::string> description_refusal(bool described, TerminalSize* size);

// The line width for a terminal of that many columns: 80 from 80 columns on, else 40.
int line_width_for(int columns);

}  // namespace platform
