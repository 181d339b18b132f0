// The command-line actions on the operations' work, with the failure endings the screen has and
// their words on standard error in its place.
#include "shell/actions.h"

#include <new>
#include <optional>
#include <string>
#include <utility>

#include "codepage/control_codes.h"
#include "codepage/cp437_text.h"
#include "directory/directory_file.h"
#include "directory/entry_table.h"
#include "operations/rebase.h"
#include "operations/work.h"
#include "shell/account.h"
#include "shell/export_text.h"
#include "shell/failure_ending.h"
#include "shell/import_plan.h"
#include "shell/import_text.h"
#include "trap/failure.h"
#include "trap/trap.h"

namespace shell {
namespace {

using directory::kDirectoryFileName;

// The screen's words of the not-initialised ending are the screen's: a script reads the cause.
class QuietTelling final : public operations::Telling {
 public:
  void not_initialised() override {}
};

// The listing's lines for --list, from the bytes the printer stream sends: each line end the
// stream makes (its own, or a full line's) is one "\n", and every other byte is its picture as
// the export writes a field's, so that no byte of a field ends a line. The line feed the stream
// adds after a carriage return of the text is the stream's, not the text's.
class ListingLinesPort final : public console::PrinterPort {
 public:
  bool present() const override { return true; }
  void initialise() override {}
  void line_ends() override { at_line_end_ = true; }
  std::uint8_t send(std::uint8_t byte) override {
    if (at_line_end_) {
      if (byte == console::code::kLineFeed) {
        lines.push_back('\n');
        at_line_end_ = false;
      }
      return 0;
    }
    const bool added_feed = after_text_return_ && byte == console::code::kLineFeed;
    after_text_return_ = byte == console::code::kCarriageReturn;
    if (!added_feed) lines += console::field_as_utf8(std::string(1, static_cast<char>(byte)));
    return 0;
  }
  std::string name() const override { return "standard output"; }
  std::string lines;

 private:
  bool at_line_end_ = false;
  bool after_text_return_ = false;
};

// What each action is called where its line on standard error says what did not get done.
std::string_view action_words(ActionKind kind) {
  switch (kind) {
    case ActionKind::List:
      return "the listing";
    case ActionKind::Print:
      return "printing";
    case ActionKind::Sort:
      return "the sort";
    case ActionKind::Swap:
      return "the move";
    case ActionKind::ExportCsv:
    case ActionKind::ExportJson:
      return "the export";
    case ActionKind::ImportCsv:
    case ActionKind::ImportJson:
      return "the import";
  }
  return "the action";
}

bool only_reads(ActionKind kind) {
  return kind != ActionKind::Sort && kind != ActionKind::Swap && kind != ActionKind::ImportCsv &&
         kind != ActionKind::ImportJson;
}

// The causes an action finds itself, in the form the disk's failures have.
std::string missing_cause() {
  return std::string(kDirectoryFileName) + ": No such file or directory";
}

std::string not_initialised_cause() {
  return std::string(kDirectoryFileName) +
         ": not initialized (its first record lacks the marker \"INITIALIII\")";
}

// A missing file: no action makes one, and the sort and the move take away the one they made.
std::string missing_line(ActionKind kind) {
  Account account{trap::Label::None, missing_cause(), std::nullopt};
  account.what = std::string(action_words(kind)) + " did not start";
  return action_error_line(account, directory::FileState::Removed);
}

struct Run {
  const Action& action;
  ActionSetup& setup;
  operations::Work& work;
  QuietTelling& telling;
  // The stream of --print, once it has one; kept here so that a failure ending, which comes
  // after the listing's work has been left, can still ask how far it got.
  std::optional<console::PrinterStream> printer;
};

// The import's problems with its input, the first ten, each a line with the cause first.
std::string input_problems(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& line : problem_lines(problems)) {
    text += (text.empty() ? "standard input: " : "\nstandard input: ") + line;
  }
  return text;
}

// A CSV import without its library reads nothing: the loader's words, then as any import that
// did not start.
std::string no_csv_library_line(const std::string& trouble, directory::FileState state) {
  Account account{trap::Label::None, "the CSV library cannot be loaded (" + trouble + ")",
                  std::nullopt};
  account.what = std::string(action_words(ActionKind::ImportCsv)) + " did not start";
  return action_error_line(account, state);
}

// The import: the input read and checked whole, then the directory opened, loaded and compared
// with it, and what changes written back. The comparison runs again over the file as it is when
// another program changed it after the load.
std::pair<std::string, std::optional<std::string>> import_directory(Run& run) {
  ImportReading reading;
  if (run.action.kind == ActionKind::ImportCsv) {
    const CsvLoading& csv = run.setup.csv_library();
    if (!csv.library) return {"", no_csv_library_line(csv.trouble, run.work.directory.state())};
    reading = read_csv_import(run.action.input, *csv.library);
  } else {
    reading = read_json_import(run.action.input);
  }
  if (!reading.problems.empty()) return {"", input_problems(reading.problems)};
  ImportPlan plan;
  const bool dry_run = run.action.dry_run;
  operations::import_entries(
      run.work, run.telling,
      [&](const directory::EntryRecords& loaded) -> std::optional<directory::EntryRecords> {
        plan = plan_import(reading.edits, loaded);
        if (dry_run || !plan.problems.empty() || !plan.conflicts.empty()) return std::nullopt;
        return plan.records;
      });
  if (!plan.problems.empty()) return {"", input_problems(plan.problems)};
  if (!plan.conflicts.empty()) return {"", conflict_line(plan.conflicts)};
  if (!dry_run) return {};
  std::string told;
  for (const EntryChange& change : plan.changes) told += change_line(change) + "\n";
  return {told, std::nullopt};
}

// The action's work; returns the text for standard output, or the line for standard error of a
// file that is not there.
std::pair<std::string, std::optional<std::string>> carry_out(Run& run) {
  const ActionKind kind = run.action.kind;
  switch (kind) {
    case ActionKind::Sort:
      operations::sort_entries(run.work, run.telling);
      return {};
    case ActionKind::Swap:
      operations::move_directory(run.work, run.telling, [&run] {
        for (const EntryPair& pair : run.action.swaps) {
          // As in the dialogue, numbers outside 1-60 never reach the table.
          if (operations::is_entry_number(pair.first) && operations::is_entry_number(pair.second)) {
            operations::exchange_entries(run.work, pair.first, pair.second);
          }
        }
      });
      return {};
    case ActionKind::Print: {
      console::PrinterStream& printer = run.printer.emplace(run.setup.printer);
      printer.start_up();
      if (!operations::write_listing(run.work, printer, directory::Access::ReadIfPresent)) {
        return {"", missing_line(kind)};
      }
      return {};
    }
    case ActionKind::List: {
      ListingLinesPort lines;
      console::PrinterStream printer(lines);
      printer.start_up();
      if (!operations::write_listing(run.work, printer, directory::Access::ReadIfPresent)) {
        return {"", missing_line(kind)};
      }
      return {lines.lines, std::nullopt};
    }
    case ActionKind::ExportCsv:
    case ActionKind::ExportJson: {
      const std::optional<operations::DirectoryRecords> records =
          operations::read_directory(run.work);
      if (!records) return {"", missing_line(kind)};
      return {
          kind == ActionKind::ExportCsv ? directory_as_csv(*records) : directory_as_json(*records),
          std::nullopt};
    }
    case ActionKind::ImportCsv:
    case ActionKind::ImportJson:
      return import_directory(run);
  }
  return {};
}

// What a reading action did not get done: the listing, the export or the printing did not start
// when the file could not be opened; otherwise how far it got (the printing, after the file was
// read and closed).
std::string reader_words(ActionKind kind, bool opened, std::optional<int> lines_printed) {
  if (!opened) return std::string(action_words(kind)) + " did not start";
  if (kind != ActionKind::Print) return std::string(action_words(kind)) + " stopped";
  if (!lines_printed) return "printing stopped";
  if (*lines_printed == 0) return "nothing was printed";
  return "printing stopped after " + std::to_string(*lines_printed) +
         (*lines_printed == 1 ? " line" : " lines");
}

// A printer that is not there is named first, as a file is: "/dev/lp0: no printer (...)"
// rather than the screen's account's "no printer: /dev/lp0: ...".
std::string printer_cause(const trap::Failure& failure) {
  constexpr std::string_view kNoPrinter = "no printer: ";
  const std::string& reason = failure.reason();
  if (failure.code() != static_cast<int>(trap::FailureCode::DeviceUnavailable) ||
      !reason.starts_with(kNoPrinter)) {
    return trap::reason_or_text(failure);
  }
  const std::string rest = reason.substr(kNoPrinter.size());
  const std::size_t colon = rest.find(": ");
  if (colon == std::string::npos) return rest + ": no printer";
  return rest.substr(0, colon) + ": no printer (" + rest.substr(colon + 2) + ")";
}

// The failure ending of an action: the trap's decision carried out without a screen, and told
// with the failure's own cause. The screen's words for it (a failure text and its line, "not
// found") are the screen's.
std::string failure_line(const trap::Failure& failure, Run& run) {
  const bool opened = run.work.directory.was_opened();
  Ending ending = decide_ending(failure, run.work.trap, run.work.directory);
  const ActionKind kind = run.action.kind;
  if (only_reads(kind)) {
    const std::optional<int> lines =
        run.printer ? run.printer->lines_printed() : std::optional<int>{};
    ending.account.what = reader_words(kind, opened, lines);
    if (kind == ActionKind::Print) ending.account.why = printer_cause(failure);
  }
  // As on the screen: exchanges not written (over another program's change, or beside another
  // instance still reading) are named.
  if (run.work.directory.state() == directory::FileState::OtherProgramsVersion ||
      run.work.directory.state() == directory::FileState::KeptOut) {
    ending.account.undone = operations::not_exchanged(run.work.exchanges);
  }
  return action_error_line(ending.account, run.work.directory.state());
}

}  // namespace

Outcome run_action(const Action& action, ActionSetup setup) {
  trap::Trap trap;
  directory::EntryTable entries;
  directory::DirectoryFile directory(setup.disk);
  directory.set_lock_patience({action.wait});
  operations::Exchanges exchanges;
  operations::Work work{directory, entries, trap, exchanges};
  QuietTelling telling;
  Run run{action, setup, work, telling, std::nullopt};
  std::string output;
  std::optional<std::string> failed;
  try {
    try {
      std::tie(output, failed) = carry_out(run);
    } catch (const trap::Failure& failure) {
      failed = failure_line(failure, run);
    } catch (const std::bad_alloc&) {
      failed = failure_line(trap::out_of_memory(), run);
    }
  } catch (const trap::ProgramEnd& end) {
    // The not-initialised ending; a file that was not there was made by the opening and is gone
    // again.
    const bool was_missing = directory.state() == directory::FileState::Removed;
    failed = action_error_line(
        Account{trap.step(), was_missing ? missing_cause() : not_initialised_cause(), std::nullopt},
        directory.state());
  }
  // The program end closes every open file; a file still open here was only read.
  try {
    directory.close();
  } catch (const trap::Failure&) {
  }
  if (failed) return {kStatusFailed, *failed};
  if (output.empty()) return {};
  const OutputWritten written = setup.write_output(output);
  if (written.result == OutputWritten::Result::Failed) {
    Account account{trap::Label::None, "standard output: " + written.trouble, std::nullopt};
    account.what = std::string(action_words(action.kind)) + " was not written in full";
    return {kStatusFailed, action_error_line(account, directory.state())};
  }
  // A reader that has stopped reading (`| head`) wanted no more: done, as the usual tools are.
  return {};
}

}  // namespace shell
