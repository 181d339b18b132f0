// Running a helper program to the end, its output discarded.
#pragma once

#include <string>
#include <vector>

namespace bench {

// True when the command ran and exited with status 0.
bool run_to_end(const std::vector<std::string>& command);

}  // namespace bench
