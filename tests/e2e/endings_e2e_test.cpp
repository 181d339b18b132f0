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
#include "support/temp_folder.h"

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
  EXPECT_EQ(read_file(file), before);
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
  const char* name;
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

const Ending kEndings[] = {
    // The ways out with nothing failed.
    {"ChoiceZero", complete, "0\r", {{1, ""}, {14, ""}}, 0, "", unchanged},
    {"BreakAtTheMenu",
     complete,
     "\x03",
     {{14, kMenuPrompt.substr(0, 36)}, {15, "*Break*"}},
     0,
     "",
     unchanged},
    {"ListingOfAWriteProtectedFile",
     read_only,
     "2\r0\r",
     {{1, ""}},
     0,
     "",
     unchanged,
     "listing.prn",
     true},

    // Not found, for each cause: no permission to write, a folder, a name the system cannot
    // resolve, a name that is no file.
    {"MoveNoPermission",
     read_only,
     "1\r",
     {{1, ""}, {15, kNotFound}},
     1,
     std::string("the move did not start: KORVENT.DIR: Permission denied") + kAsItWas,
     unchanged,
     "none",
     true},
    {"SortNoPermission",
     read_only,
     "3\ry\r",
     {{19, kSortLine + kNotFound}},
     1,
     std::string("the sort did not start: KORVENT.DIR: Permission denied") + kAsItWas,
     unchanged,
     "none",
     true},
    {"MoveFifoJournal",
     fifo_journal,
     "1\r",
     {{15, kNotFound}},
     1,
     std::string("the move did not start: KORVENT.DIR-journal is a FIFO: it is not played back, "
                 "and left as it is") +
         kAsItWas,
     unchanged},
    {"SortFifoJournal",
     fifo_journal,
     "3\ry\r",
     {{19, kSortLine + kNotFound}},
     1,
     std::string("the sort did not start: KORVENT.DIR-journal is a FIFO: it is not played back, "
                 "and left as it is") +
         kAsItWas,
     unchanged},
    {"ListingBesideAFifoJournal",
     fifo_journal,
     "2\r0\r",
     {{1, ""}},
     0,
     "",
     unchanged,
     "listing.prn"},
    {"MoveFolder",
     folder,
     "1\r",
     {{15, kNotFound}},
     1,
     std::string("the move did not start: KORVENT.DIR: Is a directory") + kAsItWas,
     still_a_folder},
    {"SortFolder",
     folder,
     "3\ry\r",
     {{19, kSortLine + kNotFound}},
     1,
     std::string("the sort did not start: KORVENT.DIR: Is a directory") + kAsItWas,
     still_a_folder},
    {"MoveLinkLoop",
     link_loop,
     "1\r",
     {{15, kNotFound}},
     1,
     std::string("the move did not start: KORVENT.DIR: Too many levels of symbolic links") +
         kAsItWas,
     still_a_loop},
    {"SortLinkLoop",
     link_loop,
     "3\ry\r",
     {{19, kSortLine + kNotFound}},
     1,
     std::string("the sort did not start: KORVENT.DIR: Too many levels of symbolic links") +
         kAsItWas,
     still_a_loop},
    {"MoveFifo",
     fifo,
     "1\r",
     {{15, kNotFound}},
     1,
     std::string("the move did not start: KORVENT.DIR: not a regular file") + kAsItWas,
     still_a_fifo},

    // Not initialised: without a file (the one made for it goes again), and with one that is
    // empty or lacks the marker (it stays as it was).
    {"MoveNoFile",
     nothing,
     "1\r",
     {{1, ""}, {15, kNotInitialised}},
     1,
     "the move did not start: there was no KORVENT.DIR in this folder; none is left behind",
     gone,
     "none",
     false,
     0,
     true},
    {"SortNoFile",
     nothing,
     "3\ry\r",
     {{19, kSortLine + kNotInitialised}},
     1,
     "the sort did not start: there was no KORVENT.DIR in this folder; none is left behind",
     gone,
     "none",
     false,
     0,
     true},
    {"MoveEmptyFile",
     empty,
     "1\r",
     {{15, kNotInitialised}},
     1,
     std::string("the move did not start: KORVENT.DIR holds no dialing directory (its first "
                 "record lacks the marker \"INITIALIII\")") +
         kAsItWas,
     unchanged,
     "none",
     false,
     0,
     true},
    {"SortEmptyFile",
     empty,
     "3\ry\r",
     {{19, kSortLine + kNotInitialised}},
     1,
     std::string("the sort did not start: KORVENT.DIR holds no dialing directory (its first "
                 "record lacks the marker \"INITIALIII\")") +
         kAsItWas,
     unchanged,
     "none",
     false,
     0,
     true},
    {"MoveNoMarker",
     unmarked,
     "1\r",
     {{1, ""}, {15, kNotInitialised}},
     1,
     std::string("the move did not start: KORVENT.DIR holds no dialing directory (its first "
                 "record lacks the marker \"INITIALIII\")") +
         kAsItWas,
     unchanged,
     "none",
     false,
     0,
     true},
    {"SortNoMarker",
     unmarked,
     "3\ry\r",
     {{19, kSortLine + kNotInitialised}},
     1,
     std::string("the sort did not start: KORVENT.DIR holds no dialing directory (its first "
                 "record lacks the marker \"INITIALIII\")") +
         kAsItWas,
     unchanged,
     "none",
     false,
     0,
     true},

    // The silent endings: a write-back the disk does not take (its journal does not fit, so no
    // record is touched), a listing after a handler is in force.
    {"MoveWriteBackRefused",
     complete,
     "1\r\r",
     {{16, kFirstQuestion}, {17, ""}},
     1,
     "saving the move failed: KORVENT.DIR-journal: File too large; KORVENT.DIR is as it was",
     unchanged,
     "none",
     false,
     4096},
    {"SortWriteBackRefused",
     complete,
     "3\ry\r",
     {{19, kSortLine + "."}, {20, ""}},
     1,
     "saving the sort failed: KORVENT.DIR-journal: File too large; KORVENT.DIR is as it was",
     unchanged,
     "none",
     false,
     4096},
    {"ListingAfterAMove",
     complete,
     "1\r\r2\r",
     {{14, kMenuPrompt + "2"}, {15, ""}},
     1,
     std::string("nothing was printed: no printer: --printer=none: printing is turned off"),
     written_back},

    // The untrapped report: the listing before any handler is in force.
    {"ListingNoPrinter",
     complete,
     "2\r",
     {{15, ""}, {16, "Device Unavailable in line 6000"}},
     1,
     std::string("nothing was printed: no printer: --printer=none: printing is turned off"),
     unchanged},
    // A print file on a disk that fills up part-way through the listing reads as out of paper;
    // the lines it took to their line end are counted (the title, the heading, 11 entries).
    {"ListingPrintFileFull",
     complete,
     "2\r",
     {{15, ""}, {16, "Out of Paper in line 6000"}},
     1,
     std::string("printing stopped after 13 lines: <printer>: out of paper (File too large)"),
     unchanged,
     "listing.prn",
     false,
     1000},
    // The empty file the listing made in a folder without a directory goes again at the end,
    // after the last line as after a printer failure.
    {"ListingWithoutAFile", nothing, "2\r0\r", {{1, ""}}, 0, "", gone, "listing.prn"},
    {"ListingWithoutAFileNoPrinter",
     nothing,
     "2\r",
     {{16, "Device Unavailable in line 6000"}},
     1,
     std::string("nothing was printed: no printer: --printer=none: printing is turned off"),
     gone},
    {"ListingFolder",
     folder,
     "2\r",
     {{16, "Disk Media Error in line 6000"}},
     1,
     std::string("nothing was printed: KORVENT.DIR: Is a directory"),
     still_a_folder},
    {"ListingFifo",
     fifo,
     "2\r",
     {{16, "Disk Media Error in line 6000"}},
     1,
     std::string("nothing was printed: KORVENT.DIR: not a regular file"),
     still_a_fifo},
};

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

INSTANTIATE_TEST_SUITE_P(Table, Endings, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace e2e
