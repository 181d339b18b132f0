// The terminal's description in the terminfo database: what the terminal type can do, and its
// control strings ready to be written. Kept apart because <term.h> defines macros with common
// names (lines, columns, ...).
#pragma once

#include <string>

namespace platform::terminfo {

enum class TypeCheck { Usable, Unknown, NoCursorAddressing };

// Looks the type in TERM up for the terminal on `fd` without taking the terminal over; the
// database's idea of its size goes to `rows` and `columns` (0 when it has none).
TypeCheck check_type(int fd, int* rows, int* columns);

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
