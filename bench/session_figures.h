// The figures taken from the real program on a pseudo-terminal: start-up time against the plain
// printf program, bytes sent to the terminal per step, peak memory, libraries at the first menu,
// and the disk system calls of a move write-back and of a sort.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bench/figures.h"

namespace bench {

struct Programs {
  std::string program;                // the program under measure
  std::string plain_menu;             // the printf yardstick
  std::string curses_echo;            // the yardstick for the processor time of a typed key
  std::string curses_shared_runtime;  // the curses yardstick with the shared C++ runtime loaded
  std::string static_runtime;         // the program with the C++ runtime linked in
  std::string sample_tool;            // writes a sample directory file
  std::filesystem::path work;         // a scratch folder for the sessions
  std::filesystem::path dump;         // when not empty: the bytes of every step are saved here
};

// Start-up medians over `runs` interleaved runs of each, and their ratio.
Figures measure_start_up(const Programs& programs, int runs);

// First menu, a move with one swap, a sort, exit: bytes per step, peak memory, libraries.
Figures measure_session(const Programs& programs, std::vector<std::string>& libraries);

// One move write-back and one sort under strace; empty when strace cannot be run.
Figures measure_disk_calls(const Programs& programs);

}  // namespace bench
