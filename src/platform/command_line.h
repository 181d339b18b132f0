// The command line: which printer stands in for the first parallel printer, and the usual
// --help and --version. Run without arguments the program needs none of it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace platform {

struct CommandLine {
  enum class Action { Run, ShowHelp, ShowVersion, Refuse };
  Action action = Action::Run;
  std::string printer_destination;  // empty: the default printer
  std::string complaint;            // for Refuse: what was wrong, one line
};

// Reads the arguments after the program name.
CommandLine parse_command_line(std::span<const std::string_view> arguments);

// The text of --help and --version, each ending with a line end.
std::string usage_text(std::string_view program_name);
std::string version_text();

}  // namespace platform
