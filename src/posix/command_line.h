// The command line: which printer stands in for the first parallel printer, which folder to work
// in, one command-line action in place of the screen, and the usual --help and --version. Run
// without arguments the program needs none of it.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct CommandLine {
  enum class Action { Run, ShowHelp, ShowVersion, Refuse };
  // What the run does: the screen, or one operation from a script (--list, --print, --sort,
  // --swap=A,B, --export=csv, --export=json, --import=csv or --import=json).
  enum class Operation {
    Screen,
    List,
    Print,
    Sort,
    Swap,
    ExportCsv,
    ExportJson,
    ImportCsv,
    ImportJson
  };
  struct EntrySwap {
    int first;
    int second;
    bool operator==(const EntrySwap&) const = default;
  };
  Action action = Action::Run;
  std::string printer_destination;  // empty: the default printer
  std::string directory;            // empty: the current directory
  std::string complaint;            // for Refuse: what was wrong, one line
  Operation operation = Operation::Screen;
  std::vector<EntrySwap> swaps;  // for Swap: every --swap, in the order given
  bool dry_run = false;          // for an import: --dry-run, which writes nothing
  // --wait: how long to wait for another instance's lock; none unless asked for.
  std::chrono::milliseconds wait{0};
};

// Reads the arguments after the program name, the way every Unix tool does: long options with
// their value after '=' or as the next word, unambiguous abbreviations of them, short options
// that may be grouped, and "--" to end the options. A later --printer or --directory wins. One
// action per run: two different ones, or one of them given twice, are refused, but --swap may be
// given as often as wanted; its entry numbers must be 1 to 60. --wait takes seconds, whole or
// with a decimal fraction, at most a day. --dry-run goes with --import only.
CommandLine parse_command_line(std::span<const std::string_view> arguments);

// Makes DIR the current directory. Returns what was wrong, one line, when it cannot be entered.
std::optional<std::string> enter_directory(const std::string& directory);

// Writes all of TEXT to standard output. Returns what was wrong, one line, when it cannot.
std::optional<std::string> write_standard_output(std::string_view text);

// What standard input gave the import: up to `limit` bytes and one more (so that a larger input
// is told as such), or what was wrong, one line; a terminal is refused without reading it.
struct StandardInput {
  enum class Result { Read, Terminal, Failed };
  Result result = Result::Read;
  std::string bytes;
  std::string trouble;
};
StandardInput read_standard_input(std::size_t limit);

// The text of --help and --version, each ending with a line end.
std::string usage_text(std::string_view program_name);
std::string version_text();

}  // namespace platform
