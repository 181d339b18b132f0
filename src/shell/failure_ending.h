// Carrying out the trap's decision on a failure: the untrapped report, or the handler that
// closes every open file and says "not found" or nothing.
#pragma once

#include <string>

#include "console/console.h"
#include "directory/directory_file.h"
#include "shell/account.h"
#include "trap/failure.h"
#include "trap/trap.h"

namespace shell {

// A failure ending as the trap decided it, with no screen yet.
struct Ending {
  trap::Response response;
  // What the screen shows for it: the failure text, " in line " and the label for the untrapped
  // report; "KORVENT.DIR not found."; nothing for a silent ending.
  std::string words;
  Account account;
};

// Carries out the trap's decision apart from the screen: a running handler closes every open
// file (a failure then meets the pending one and becomes the untrapped report with the handler's
// label) and resumes at the program end. The command-line actions end this way.
Ending decide_ending(const trap::Failure& failure, trap::Trap& trap,
                     directory::DirectoryFile& directory);

// The same, with the ending's words written on the screen; returns the account of the ending.
// The program end follows.
Account end_through_failure(const trap::Failure& failure, trap::Trap& trap,
                            console::Console& console, directory::DirectoryFile& directory);

}  // namespace shell
