// Whether the program can run on the terminal of standard input and output, asked before the
// terminal is taken over, and the line width its size gives.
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

// Why the program cannot run on the terminal of standard input and output (not a terminal, a
// type without cursor addressing, too small), or nothing when it can; then `size` is its size.
// Draws nothing.
std::optional<std::string> terminal_refusal(TerminalSize* size);

// The line width for a terminal of that many columns: 80 from 80 columns on, else 40.
int line_width_for(int columns);

}  // namespace platform
