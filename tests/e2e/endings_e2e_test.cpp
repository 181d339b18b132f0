// Every way the program ends, through the real program in a pseudo-terminal: the screen as
// the endings leave it, the one line on standard error, the exit status, and what is left
// under the directory file's name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "directory_file.h"
#include "menu_screen.h"
#include "pty_session.h"
#include "support/same_directory.h"
#include "support/temp_folder.h"

using testing_support::same_directory;

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kDirectory = initialised_directory({"Alpha", "Bravo"});
constexpr const char* kNotFound = "KORVENT.DIR not found.";
constexpr const char* kNotInitialised = "KORVENT.DIR not initialized.";
constexpr const char* kAsItWas = "; KORVENT.DIR is as it was";

// What stands under the directory file's name before the run.
void complete(const fs::path& file) {
  write_file(file, kDirectory);
}
void read_only(const fs::path& file) {
  complete(file);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
}
void folder(const fs::path& file) {
  fs::create_directory(file);
}
void fifo(const fs::path& file) {
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
}
void link_loop(const fs::path& file) {
  fs::create_symlink(file.filename(), file);
}
// A FIFO under the journal's name beside a sound directory: no journal of the file's own.
void fifo_journal(const fs::path& file) {
  complete(file);
  ASSERT_EQ(::mkfifo((file.string() + "-journal").c_str(), 0600), 0);
}
void nothing(const fs::path&) {}
void empty(const fs::path& file) {
  write_file(file, "");
}
void unmarked(const fs::path& file) {
  write_file(file, "initialiii" + kDirectory.substr(10));
}

// What must stand there afterwards; the bytes before are given.
void unchanged(const fs::path& file, const std::string& before) {
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_TRUE(same_directory(read_file(file), before));
}
void still_a_folder(const fs::path& file, const std::string&) {
  EXPECT_TRUE(fs::is_directory(file));
}
void still_a_fifo(const fs::path& file, const std::string&) {
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(file)));
}
void still_a_loop(const fs::path& file, const std::string&) {
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
}
void gone(const fs::path& file, const std::string&) {
  EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << "an empty file was left behind";
}
// The move's write-back: the names stay, blank entries are renewed from its template.
void written_back(const fs::path& file, const std::string& before) {
  const std::string after = read_file(file);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 4 * kRecordBytes), before.substr(0, 4 * kRecordBytes));
  EXPECT_EQ(entry_name(after, 1), entry_name(before, 1));
  EXPECT_EQ(entry_name(after, 2), entry_name(before, 2));
  for (int entry = 3; entry <= 60; ++entry) {
    EXPECT_EQ(entry_name(after, entry), std::string(kNameBytes, '-')) << "entry " << entry;
  }
}

struct Ending {
  std::string name;
  void (*make)(const fs::path& file);
  std::string_view keys;                          // from the selection prompt on
  std::vector<std::pair<int, std::string>> rows;  // rows of the final picture, without blanks
  int status;
  // The line on standard error after "korvent-reorg: "; none for status 0. "<printer>" stands for
  // the print file's path.
  std::string account;
  void (*check)(const fs::path& file, const std::string& before);
  std::string printer = "none";
  bool unprivileged = false;          // so that file permissions refuse even a root test run
  std::uint64_t file_size_limit = 0;  // a disk that takes no more than this many bytes
  bool bell = false;
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.name;
}

const std::string kMenuPrompt = std::string(20, ' ') + "Enter Selection: ";
const std::string kSortLine = "Sorting KORVENT.DIR";
const std::string kFirstQuestion = "Enter number (1-60) of entry to be moved, or <C/R> to end ?";
const std::string kNoMarker =
    "KORVENT.DIR holds no dialing directory (its first record lacks the marker \"INITIALIII\")";

// The endings of one operation alone.
const Ending kSingleEndings[] = {
    // The ways out with nothing failed.
    {.name = "ChoiceZero",
     .make = complete,
     .keys = "0\r",
     .rows = {{1, ""}, {14, ""}},
     .status = 0,
     .account = "",
     .check = unchanged},
    {.name = "BreakAtTheMenu",
     .make = complete,
     .keys = "\x03",
     .rows = {{14, kMenuPrompt.substr(0, 36)}, {15, "*Break*"}},
     .status = 0,
     .account = "",
     .check = unchanged},
    {.name = "ListingOfAWriteProtectedFile",
     .make = read_only,
     .keys = "2\r0\r",
     .rows = {{1, ""}},
     .status = 0,
     .account = "",
     .check = unchanged,
     .printer = "listing.prn",
     .unprivileged = true},

    // A silent ending: a listing after a handler is in force.
    {.name = "ListingAfterAMove",
     .make = complete,
     .keys = "1\r\r2\r",
     .rows = {{14, kMenuPrompt + "2"}, {15, ""}},
     .status = 1,
     .account = "nothing was printed: no printer: --printer=none: printing is turned off",
     .check = written_back},

    // The untrapped report: the listing before any handler is in force.
    {.name = "ListingNoPrinter",
     .make = complete,
     .keys = "2\r",
     .rows = {{15, ""}, {16, "Device Unavailable in line 6000"}},
     .status = 1,
     .account = "nothing was printed: no printer: --printer=none: printing is turned off",
     .check = unchanged},
    // A print file on a disk that fills up part-way through the listing reads as out of paper;
    // the lines it took to their line end are counted (the title, the heading, 11 entries).
    {.name = "ListingPrintFileFull",
     .make = complete,
     .keys = "2\r",
     .rows = {{15, ""}, {16, "Out of Paper in line 6000"}},
     .status = 1,
     .account = "printing stopped after 13 lines: <printer>: out of paper (File too large)",
     .check = unchanged,
     .printer = "listing.prn",
     .file_size_limit = 1000},
    // The empty file the listing made in a folder without a directory goes again at the end,
    // after the last line as after a printer failure.
    {.name = "ListingWithoutAFile",
     .make = nothing,
     .keys = "2\r0\r",
     .rows = {{1, ""}},
     .status = 0,
     .account = "",
     .check = gone,
     .printer = "listing.prn"},
    {.name = "ListingWithoutAFileNoPrinter",
     .make = nothing,
     .keys = "2\r",
     .rows = {{16, "Device Unavailable in line 6000"}},
     .status = 1,
     .account = "nothing was printed: no printer: --printer=none: printing is turned off",
     .check = gone},
    {.name = "ListingBesideAFifoJournal",
     .make = fifo_journal,
     .keys = "2\r0\r",
     .rows = {{1, ""}},
     .status = 0,
     .account = "",
     .check = unchanged,
     .printer = "listing.prn"},
    {.name = "ListingFolder",
     .make = folder,
     .keys = "2\r",
     .rows = {{16, "Disk Media Error in line 6000"}},
     .status = 1,
     .account = "nothing was printed: KORVENT.DIR: Is a directory",
     .check = still_a_folder},
    {.name = "ListingFifo",
     .make = fifo,
     .keys = "2\r",
     .rows = {{16, "Disk Media Error in line 6000"}},
     .status = 1,
     .account = "nothing was printed: KORVENT.DIR: not a regular file",
     .check = still_a_fifo},
};

// The move and the sort, as far as their endings differ: both open the directory for reading
// and writing before any question of their own and fail that step alike, and both end silently
// when their write-back fails.
struct Operation {
  const char* name;
  const char* word;             // in the account: "the move did not start"
  std::string_view to_opening;  // keys from the selection prompt to the opening step
  std::string_view to_saving;   // keys from the selection prompt to the write-back
  int message_row;              // where a failure of the opening says so
  std::string message_prefix;   // what stands before it on that row
  std::vector<std::pair<int, std::string>> rows_after_opening;  // beside that message
  std::vector<std::pair<int, std::string>> rows_after_saving;   // a write-back that failed
};

const Operation kOperations[] = {
    {.name = "Move",
     .word = "move",
     .to_opening = "1\r",
     .to_saving = "1\r\r",
     .message_row = 15,
     .message_prefix = "",
     .rows_after_opening = {{1, ""}},
     .rows_after_saving = {{16, kFirstQuestion}, {17, ""}}},
    {.name = "Sort",
     .word = "sort",
     .to_opening = "3\ry\r",
     .to_saving = "3\ry\r",
     .message_row = 19,
     .message_prefix = kSortLine,
     .rows_after_opening = {},
     .rows_after_saving = {{19, kSortLine + "."}, {20, ""}}},
};

// What makes the operation fail, at its opening or at its write-back.
struct Cause {
  const char* name;
  void (*make)(const fs::path& file);
  const char* message = nullptr;  // on the screen, for a failure of the opening
  std::string reason;             // the account after the operation's words
  void (*check)(const fs::path& file, const std::string& before);
  bool unprivileged = false;
  std::uint64_t file_size_limit = 0;
  bool bell = false;
};

const Cause kCauses[] = {
    // Not found, for each cause: no permission to write, a folder, a name the system cannot
    // resolve, a name that is no file.
    {.name = "NoPermission",
     .make = read_only,
     .message = kNotFound,
     .reason = std::string("KORVENT.DIR: Permission denied") + kAsItWas,
     .check = unchanged,
     .unprivileged = true},
    {.name = "Folder",
     .make = folder,
     .message = kNotFound,
     .reason = std::string("KORVENT.DIR: Is a directory") + kAsItWas,
     .check = still_a_folder},
    {.name = "LinkLoop",
     .make = link_loop,
     .message = kNotFound,
     .reason = std::string("KORVENT.DIR: Too many levels of symbolic links") + kAsItWas,
     .check = still_a_loop},
    {.name = "Fifo",
     .make = fifo,
     .message = kNotFound,
     .reason = std::string("KORVENT.DIR: not a regular file") + kAsItWas,
     .check = still_a_fifo},
    {.name = "FifoJournal",
     .make = fifo_journal,
     .message = kNotFound,
     .reason = std::string("KORVENT.DIR-journal is a FIFO: it is not played back, and left as it "
                           "is") +
               kAsItWas,
     .check = unchanged},

    // Not initialised: without a file (the one made for it goes again), and with one that is
    // empty or lacks the marker (it stays as it was).
    {.name = "NoFile",
     .make = nothing,
     .message = kNotInitialised,
     .reason = "there was no KORVENT.DIR in this folder; none is left behind",
     .check = gone,
     .bell = true},
    {.name = "EmptyFile",
     .make = empty,
     .message = kNotInitialised,
     .reason = kNoMarker + kAsItWas,
     .check = unchanged,
     .bell = true},
    {.name = "NoMarker",
     .make = unmarked,
     .message = kNotInitialised,
     .reason = kNoMarker + kAsItWas,
     .check = unchanged,
     .bell = true},

    // The silent ending of a write-back the disk does not take: its journal does not fit, so no
    // record is touched.
    {.name = "WriteBackRefused",
     .make = complete,
     .reason = "KORVENT.DIR-journal: File too large; KORVENT.DIR is as it was",
     .check = unchanged,
     .file_size_limit = 4096},
};

Ending ending_of(const Operation& operation, const Cause& cause) {
  const bool at_opening = cause.message != nullptr;
  std::vector<std::pair<int, std::string>> rows = operation.rows_after_saving;
  if (at_opening) {
    rows = operation.rows_after_opening;
    rows.emplace_back(operation.message_row, operation.message_prefix + cause.message);
  }
  return {.name = std::string(operation.name) + cause.name,
          .make = cause.make,
          .keys = at_opening ? operation.to_opening : operation.to_saving,
          .rows = rows,
          .status = 1,
          .account = (at_opening ? std::string("the ") + operation.word + " did not start: "
                                 : std::string("saving the ") + operation.word + " failed: ") +
                     cause.reason,
          .check = cause.check,
          .unprivileged = cause.unprivileged,
          .file_size_limit = cause.file_size_limit,
          .bell = cause.bell};
}

std::vector<Ending> every_ending() {
  std::vector<Ending> endings(std::begin(kSingleEndings), std::end(kSingleEndings));
  for (const Cause& cause : kCauses) {
    for (const Operation& operation : kOperations) {
      endings.push_back(ending_of(operation, cause));
    }
  }
  return endings;
}

class Endings : public ::testing::TestWithParam<Ending> {};

TEST_P(Endings, ShowTheScreenThenTellTheLineAndTheStatus) {
  const Ending& ending = GetParam();
  testing_support::TempFolder workspace("korvent-endings");
  // Room for a program that runs without privileges to make its files.
  fs::permissions(workspace.path(), fs::perms::all);
  const fs::path file = workspace / "KORVENT.DIR";
  ending.make(file);
  std::error_code no_file;
  const std::string before = fs::is_regular_file(file, no_file) ? read_file(file) : "";

  PtyOptions options;
  options.directory = workspace.path();
  const std::string printer =
      ending.printer == "none" ? ending.printer : (workspace / ending.printer).string();
  options.arguments = {"--printer=" + printer};
  options.without_privileges = ending.unprivileged;
  options.file_size_limit = ending.file_size_limit;
  PtySession session(options);
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send(ending.keys);

  if (ending.status == 0) {
    ASSERT_TRUE(ended_cleanly(session));
  } else {
    std::string account = ending.account;
    constexpr std::string_view kPrinterMark = "<printer>";
    if (const std::size_t at = account.find(kPrinterMark); at != std::string::npos) {
      account.replace(at, kPrinterMark.size(), printer);
    }
    ASSERT_TRUE(ended_failing(session, account));
  }
  for (const auto& [row, text] : ending.rows) {
    EXPECT_EQ(session.row(row), text) << "row " << row << "\n" << session.screen_dump();
  }
  if (ending.bell) {
    EXPECT_GE(session.bells(), 1);
  }
  ending.check(file, before);
  if (ending.printer != "none" && ending.make != nothing) {
    EXPECT_NE(read_file(printer).find("Alpha"), std::string::npos) << "the listing is printed";
  }
  if (ending.printer != "none" && ending.make == nothing) {
    EXPECT_TRUE(read_file(printer).starts_with("===DIALING DIRECTORY===\r\n"))
        << "the listing of an empty directory is printed";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Endings, ::testing::ValuesIn(every_ending()),
                         [](const ::testing::TestParamInfo<Ending>& param_info) {
                           return param_info.param.name;
                         });

}  // namespace
}  // namespace e2e
