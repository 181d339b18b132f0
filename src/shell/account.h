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
};

// "<what failed>: <why>; <what the directory file holds>", without the program's name; a
// listing that failed with the directory file as it was leaves out the last part.
std::string error_line(const Account& account, directory::FileState state);

}  // namespace shell
