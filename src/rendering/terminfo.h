// The terminal's description in the terminfo database: what the terminal type can do, and its
// control strings ready to be written. Kept apart because <term.h> defines macros with common
// names (lines, columns, ...).
#pragma once

#include <string>

namespace platform::terminfo {

// The current terminal's idea of its size, as the library found it when it read the
// description: from the window, else the description (0 when it has none).
void described_size(int* rows, int* columns);

// The current terminal's string capability as stored, or nullptr when it lacks it.
const char* string_capability(const char* name);

// Whether the current terminal has the boolean capability.
bool flag(const char* name);

// The capability with up to two parameters filled in and its padding dealt with; empty when
// the terminal lacks it.
std::string control(const char* name);
std::string control(const char* name, int p1);
std::string control(const char* name, int p1, int p2);

}  // namespace platform::terminfo
