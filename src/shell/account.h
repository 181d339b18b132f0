// The account of a failure ending, for the one line on standard error after the terminal is
// given back: what failed, why, and what state the directory file is in.
#pragma once

#include <optional>
#include <string>

#include "directory/directory_file.h"
#include "trap/trap.h"

namespace shell {

struct Account {
  trap::Label point;  // the step that failed: it says what did not get done
  std::string why;    // the failure's reason, or the ending's own words
  // The listing's lines the printer took, when that is known; the listing's step tells it.
  std::optional<int> lines_printed;
  // When given, what failed in place of the step's own words (a command-line action's).
  std::string what = {};
  // What the user did that the file did not take, for the user to do again; empty for nothing.
  std::string undone{};
};

// "<what failed>: <why>; <what the directory file holds>; <what was not done>", without the
// program's name; a listing that failed with the directory file as it was leaves out the file's
// part, and a failure that lost nothing of the user's the last.
std::string error_line(const Account& account, directory::FileState state);

// The line of a command-line action's failure, for a script to read: the cause first, in the
// "FILE: reason" form the failure gives it, then what did not get done, then what the directory
// file holds, then what was not done: "<why>; <what failed>; <the file's state>[; <undone>]".
// Always all of these but the last, so that the same cause reads the same in every action.
std::string action_error_line(const Account& account, directory::FileState state);

}  // namespace shell
