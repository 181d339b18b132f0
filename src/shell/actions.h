// The command-line actions: one operation run from a script, with no terminal, through the same
// work on the directory as the screen's (operations/work.h), the same opening, lock, journal,
// change guard and failure trap; what the screen would show goes into the line on standard
// error.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "directory/disk.h"
#include "output/printer.h"
#include "shell/csv_entry_points.h"
#include "shell/program.h"

namespace shell {

enum class ActionKind {
  List,        // the listing as UTF-8 lines on standard output
  Print,       // the listing on the printer
  Sort,        // the sort, without its question
  Swap,        // the move, with its answers given
  ExportCsv,   // every entry and field, as CSV on standard output
  ExportJson,  // the same, as JSON
  ImportCsv,   // entries read as the CSV export writes them, checked, the changed ones written
  ImportJson,  // the same, from JSON
};

struct EntryPair {
  int first;
  int second;
};

struct Action {
  Action(ActionKind action_kind = ActionKind::List, std::vector<EntryPair> exchanges = {})
      : kind(action_kind), swaps(std::move(exchanges)) {}

  ActionKind kind;
  std::vector<EntryPair> swaps;  // for Swap: the exchanges, in order
  std::string input;             // for an import: all that standard input held
  bool dry_run = false;          // for an import: compare and tell, write nothing
  // How long to wait for another instance's lock (--wait); a reader waits for a write-back at
  // least directory::kBriefHold all the same.
  std::chrono::milliseconds wait{0};
};

// How writing to standard output went.
struct OutputWritten {
  enum class Result { Written, ReaderGone, Failed };
  Result result = Result::Written;
  std::string trouble;  // for Failed: the system's words
};

struct ActionSetup {
  directory::Disk& disk;
  console::PrinterPort& printer;  // --print's printer
  // Writes all of a text to standard output.
  std::function<OutputWritten(std::string_view)> write_output;
  // The CSV reader's library, loaded at the first call; only a CSV import calls it.
  std::function<const CsvLoading&()> csv_library;
};

// Runs the action to its end: status 0 when it is done (a reader that stopped reading included),
// 1 with the line for standard error when it failed, the file is missing for a reading action,
// standard output could not be written, or a CSV import finds no CSV library. An import checks all
// of its input before it opens the directory; bad input is one line per problem (the first ten,
// then a count), an entry edited on both sides since the export one line that names them, and
// neither writes anything. A dry run writes "entry N: field, field" on standard output for each
// entry that would change.
Outcome run_action(const Action& action, ActionSetup setup);

}  // namespace shell
