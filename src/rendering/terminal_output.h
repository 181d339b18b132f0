// Bytes written to the terminal past the curses library: control strings it does not know.
#pragma once

#include <string>

namespace platform {

// Writes all of `bytes` to the terminal on `fd` (standard output unless told); gives up
// silently when the terminal is gone, since nobody is left to read it.
void write_to_terminal(const std::string& bytes, int fd = 1);

}  // namespace platform
