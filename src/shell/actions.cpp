// The command-line actions on the operations' work, with the failure endings the screen has and
// their words on standard error in its place.
#include "shell/actions.h"

#include <cctype>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "codepage/cp437_text.h"
#include "directory/directory_file.h"
#include "directory/entry_table.h"
#include "operations/rebase.h"
#include "operations/work.h"
#include "shell/account.h"
#include "shell/export_text.h"
#include "shell/failure_ending.h"
#include "trap/failure.h"
#include "trap/trap.h"

namespace shell {
namespace {

using directory::kDirectoryFileName;

// What the screen would have said, kept for the line on standard error; no dots.
class KeptTelling final : public operations::Telling {
 public:
  void not_initialised() override { words = "KORVENT.DIR not initialized."; }
  std::string words;
};

// The printer stream's bytes, kept for --list.
class KeptPrinterPort final : public console::PrinterPort {
 public:
  bool present() const override { return true; }
  void initialise() override {}
  std::uint8_t send(std::uint8_t byte) override {
    bytes.push_back(static_cast<char>(byte));
    return 0;
  }
  std::string name() const override { return "standard output"; }
  std::string bytes;
};

// What each action is called where its line on standard error says what failed.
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
  }
  return "the action";
}

// The screen's words first, then the account: "KORVENT.DIR not found. The sort did not start:
// ...". A silent ending has the account alone.
std::string line_with_words(const std::string& words, std::string account) {
  if (words.empty()) return account;
  if (!account.empty()) {
    account[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(account[0])));
  }
  return words + (words.ends_with('.') ? " " : ". ") + account;
}

struct Run {
  const Action& action;
  ActionSetup& setup;
  operations::Work& work;
  KeptTelling& telling;
  // The stream of --print, once it has one; kept here so that a failure ending, which comes
  // after the listing's work has been left, can still ask how far it got.
  std::optional<console::PrinterStream> printer;
};

std::string missing(ActionKind kind) {
  return std::string(action_words(kind)) + " did not start: there is no " +
         std::string(kDirectoryFileName) + " in this folder; none was made";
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
        return {"", missing(kind)};
      }
      return {};
    }
    case ActionKind::List: {
      KeptPrinterPort kept;
      console::PrinterStream printer(kept);
      printer.start_up();
      if (!operations::write_listing(run.work, printer, directory::Access::ReadIfPresent)) {
        return {"", missing(kind)};
      }
      return {console::listing_as_utf8(kept.bytes), std::nullopt};
    }
    case ActionKind::ExportCsv:
    case ActionKind::ExportJson: {
      const std::optional<operations::DirectoryRecords> records =
          operations::read_directory(run.work);
      if (!records) return {"", missing(kind)};
      return {
          kind == ActionKind::ExportCsv ? directory_as_csv(*records) : directory_as_json(*records),
          std::nullopt};
    }
  }
  return {};
}

// The failure ending of an action: the trap's decision carried out without a screen.
std::string failure_line(const trap::Failure& failure, Run& run) {
  Ending ending = decide_ending(failure, run.work.trap, run.work.directory);
  const ActionKind kind = run.action.kind;
  if (kind == ActionKind::Print && run.printer) {
    ending.account.lines_printed = run.printer->lines_printed();
  }
  if (kind == ActionKind::List) ending.account.what = "listing the directory stopped";
  if (kind == ActionKind::ExportCsv || kind == ActionKind::ExportJson) {
    ending.account.what = "the export stopped";
  }
  // As on the screen: exchanges not written (over another program's change, or beside another
  // instance still reading) are named.
  if (run.work.directory.state() == directory::FileState::OtherProgramsVersion ||
      run.work.directory.state() == directory::FileState::KeptOut) {
    ending.account.undone = operations::not_exchanged(run.work.exchanges);
  }
  return line_with_words(ending.words, error_line(ending.account, run.work.directory.state()));
}

}  // namespace

Outcome run_action(const Action& action, ActionSetup setup) {
  trap::Trap trap;
  directory::EntryTable entries;
  directory::DirectoryFile directory(setup.disk);
  directory.set_lock_patience({action.wait});
  operations::Exchanges exchanges;
  operations::Work work{directory, entries, trap, exchanges};
  KeptTelling telling;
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
    // The not-initialised ending: its words, then what was wrong.
    failed = line_with_words(
        telling.words,
        error_line(Account{trap.step(), end.failure, std::nullopt}, directory.state()));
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
    return {kStatusFailed, std::string(action_words(action.kind)) +
                               " could not be written to standard output: " + written.trouble};
  }
  // A reader that has stopped reading (`| head`) wanted no more: done, as the usual tools are.
  return {};
}

}  // namespace shell
