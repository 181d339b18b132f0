// Instructions counted by callgrind (valgrind) for whole sessions on a pseudo-terminal: a count
// that a busy machine does not change, where processor time does.
#pragma once

#include "bench/figures.h"
#include "bench/session_figures.h"

namespace bench {

// From the start to the first menu to the end (choice 0), the program and its floor, a minimal
// curses menu on the same shared C++ runtime; and the instructions per typed key next to a
// minimal curses echo. Empty when valgrind cannot be run.
Figures measure_instructions(const Programs& programs);

}  // namespace bench
