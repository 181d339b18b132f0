// How a failing check shows the command line (support/printers.h has the core rooms' values).
#pragma once

#include <ostream>

#include "posix/command_line.h"
#include "support/printers.h"

namespace platform {

// Gives GoogleTest readable text for the command line's enums and for a swap pair. The overloads
// stand in namespace platform, where argument-dependent lookup finds them when a check fails. Both
// enum overloads pass a list of values and names to testing_support::print_enum, which writes the
// name or, for a value the list lacks, the number.
inline void PrintTo(CommandLine::Action action, std::ostream* out) {
  using Action = CommandLine::Action;
  testing_support::print_enum(out, "CommandLine::Action", action,
                              {{Action::Run, "Run"},
                               {Action::ShowHelp, "ShowHelp"},
                               {Action::ShowVersion, "ShowVersion"},
                               {Action::Refuse, "Refuse"}});
}

// The string "CommandLine::Operation" is plain text, separate from the alias in the body, so
// renaming the enum means changing both.
inline void PrintTo(CommandLine::Operation operation, std::ostream* out) {
  using Operation = CommandLine::Operation;
  testing_support::print_enum(out, "CommandLine::Operation", operation,
                              {{Operation::Screen, "Screen"},
                               {Operation::List, "List"},
                               {Operation::Print, "Print"},
                               {Operation::Sort, "Sort"},
                               {Operation::Swap, "Swap"},
                               {Operation::ExportCsv, "ExportCsv"},
                               {Operation::ExportJson, "ExportJson"},
                               {Operation::ImportCsv, "ImportCsv"},
                               {Operation::ImportJson, "ImportJson"}});
}

// "1<->2"
inline void PrintTo(const CommandLine::EntrySwap& swap, std::ostream* out) {
  *out << swap.first << "<->" << swap.second;
}

}  // namespace platform
