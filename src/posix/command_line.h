// The command line: which printer stands in for the first parallel printer, which folder to work
// in, and the usual --help and --version. Run without arguments the program needs none of it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

struct CommandLine {
  enum class Action { Run, ShowHelp, ShowVersion, Refuse };
  Action action = Action::Run;
  std::string printer_destination;  // empty: the default printer
  std::string directory;            // empty: the current directory
  std::string complaint;            // for Refuse: what was wrong, one line
};

// Reads the arguments after the program name, the way every Unix tool does: long options with
// their value after '=' or as the next word, unambiguous abbreviations of them, short options
// that may be grouped, and "--" to end the options. A later --printer or --directory wins.
CommandLine parse_command_line(std::span<const std::string_view> arguments);

// Makes DIR the current directory. Returns what was wrong, one line, when it cannot be entered.
std::optional<std::string> enter_directory(const std::string& directory);

// Writes all of TEXT to standard output. Returns what was wrong, one line, when it cannot.
std::optional<std::string> write_standard_output(std::string_view text);

// The text of --help and --version, each ending with a line end.
std::string usage_text(std::string_view program_name);
std::string version_text();

}  // namespace platform
