// The benchmark's one table on standard output and its JSON file.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "bench/figures.h"

namespace bench {

void print_table(std::ostream& out, const Figures& figures);

// Every figure under its key, with its unit, reference, goal and whether the goal is met.
void write_json(const std::filesystem::path& path, const Figures& figures,
                const std::vector<std::string>& libraries);

}  // namespace bench
