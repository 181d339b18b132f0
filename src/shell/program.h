// The program: start-up, the main menu, and the program end that every way out reaches.
#pragma once

#include <functional>

#include "console/console.h"
#include "directory/disk.h"

namespace shell {

struct ProgramSetup {
  console::Console& console;
  directory::Disk& disk;
  int width = 80;  // the line width of the text mode found at start-up
  // Gives back what the start of the run took over (the Break and disk-error notifications).
  std::function<void()> give_back = [] {};
};

// Runs the program to its end; the exit status, always 0.
int run_program(ProgramSetup setup);

}  // namespace shell
