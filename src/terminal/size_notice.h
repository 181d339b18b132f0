// What stands on a terminal made smaller than the screen during the run: one line saying the
// size the screen needs and the size the terminal has, until the screen fits again.
#pragma once

#include <string>

#include "terminal/terminal_refusal.h"

namespace platform {

// The terminal the screen of a line width needs: that many columns and 24 rows (row 25 is
// never written).
TerminalSize needed_size(int line_width);

bool fits(TerminalSize present, TerminalSize needed);

// "korvent-reorg needs 80x24, the terminal is 60x20": columns first, as sizes are said. On a
// terminal too narrow for the whole line the program's name goes first, so the sizes stay.
std::string size_notice(TerminalSize needed, TerminalSize present);

}  // namespace platform
