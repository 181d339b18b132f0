// Carrying out the trap's decision on a failure: the untrapped report, or the handler that
// closes every open file and says "not found" or nothing.
#pragma once

#include "console/console.h"
#include "directory/directory_file.h"
#include "shell/account.h"
#include "trap/failure.h"
#include "trap/trap.h"

namespace shell {

// Writes what the trap's decision calls for and returns the account of the ending; the program
// end follows.
Account end_through_failure(const trap::Failure& failure, trap::Trap& trap,
                            console::Console& console, directory::DirectoryFile& directory);

}  // namespace shell
