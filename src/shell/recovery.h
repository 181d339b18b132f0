// The start-up's look at the directory before the menu: a write-back that a crash or a power cut
// left cut short is undone, with the same rules and code as every opening of the directory.
#pragma once

#include <optional>
#include <string>

#include "directory/disk.h"
#include "directory/lock_patience.h"

namespace shell {

// Settles the journal beside the directory, if there is one, as an opening for reading does,
// and closes the directory again; a missing directory is not made. Gives the line for standard
// error when a journal to play back cannot be played back now, or never can be because the file
// system gives no locks: the program then does not start, and both files stay. Anything else (no
// journal, one left alone, a directory another instance holds) lets the program start.
std::optional<std::string> put_back_interrupted_write_back(directory::Disk& disk,
                                                           directory::LockPatience patience = {});

}  // namespace shell
