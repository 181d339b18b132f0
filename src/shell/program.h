// The program: start-up, the main menu, and the program end that every way out reaches.
#pragma once

#include <functional>
#include <string>

#include "console/console.h"
#include "directory/disk.h"
#include "directory/lock_patience.h"

namespace shell {

struct ProgramSetup {
  console::Console& console;
  directory::Disk& disk;
  int width = 80;  // the line width of the text mode found at start-up
  // Gives back what the start of the run took over (the Break and disk-error notifications).
  std::function<void()> give_back = [] {};
  // How long the operations wait for another instance's lock (--wait).
  directory::LockPatience lock_patience = {};
};

inline constexpr int kStatusDone = 0;    // choice 0, or the Break, with nothing failed
inline constexpr int kStatusFailed = 1;  // ended through a failure, or refused to start

// How the run ended, for the caller to give after the terminal is given back.
struct Outcome {
  int status = kStatusDone;
  // For a failure ending: what failed, why, and the state of the directory file; else empty.
  std::string error_line;
};

// Runs the program to its end.
Outcome run_program(ProgramSetup setup);

}  // namespace shell
