// The real program's write-back on real files: killed (SIGKILL, delivered by strace at a chosen
// system call) at every kind of moment of a sort's write-back, then started again; two
// instances at once; another program editing, replacing or deleting the file during a move.
// Afterwards the directory is the one loaded or the one written, and nobody's change is lost:
// an edit beside the user's exchanges is kept with them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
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

constexpr std::string_view kSortQuestion = "Are you sure you want to sort KORVENT.DIR (Y/N)? ";

std::string unsorted_directory() {
  std::vector<std::string> names;
  names.reserve(50);
  for (int i = 0; i < 50; ++i) names.push_back("Name " + std::to_string(97 - i * 7 % 50));
  std::string bytes = initialised_directory(names);
  bytes.resize(bytes.size() + 77, 'T');  // a tail after record 64, never to be touched
  return bytes;
}

// Chooses the sort and confirms it.
void sort_directory(PtySession& session) {
  ASSERT_TRUE(wait_for_selection_prompt(session)) << session.screen_dump();
  session.send("3\r");
  ASSERT_TRUE(session.wait_for_text(17, 1, kSortQuestion)) << session.screen_dump();
  session.send("y\r");
}

// `old` as the program's own sort leaves it, in a folder of its own.
void sort_with_the_program(const std::string& old, std::string& sorted) {
  PtySession session;
  write_file(session.directory() / "KORVENT.DIR", old);
  ASSERT_NO_FATAL_FAILURE(sort_directory(session));
  ASSERT_TRUE(wait_for_selection_prompt(session)) << session.screen_dump();
  sorted = read_file(session.directory() / "KORVENT.DIR");
}

// A start in `folder` that ends at once (choice 0): it plays back a journal left behind.
ExitStatus start_and_quit(const fs::path& folder) {
  PtyOptions options;
  options.directory = folder;
  PtySession session(options);
  EXPECT_TRUE(wait_for_selection_prompt(session))
      << session.screen_dump() << session.error_output();
  session.send("0\r");
  return session.wait_exit().value_or(ExitStatus{});
}

bool have_strace() {
  return std::system("strace -V >/dev/null 2>&1") == 0;
}

// The program under strace in `folder`, killed at the `nth` system call `call` on the directory,
// its journal or their folder.
PtyOptions killed_at(const fs::path& folder, const std::string& call, int nth) {
  PtyOptions options;
  options.binary = "/usr/bin/strace";
  const char* program = std::getenv("KORVENT_BINARY");
  EXPECT_NE(program, nullptr);
  options.directory = folder;
  options.arguments = {"-f",
                       "-qq",
                       "-o",
                       "/dev/null",
                       "-e",
                       "trace=" + call,
                       "-P",
                       (folder / "KORVENT.DIR").string(),
                       "-P",
                       (folder / "KORVENT.DIR-journal").string(),
                       "-P",
                       folder.string(),
                       "-e",
                       "inject=" + call + ":signal=KILL:when=" + std::to_string(nth),
                       program ? program : ""};
  return options;
}

TEST(WriteBackKilled, AtAnyMomentTheNextStartFindsTheOldOrTheNewDirectory) {
  if (!have_strace())
    GTEST_SKIP() << "strace is not installed: no way to stop the program mid-call";
  const std::string old = unsorted_directory();
  std::string updated;
  ASSERT_NO_FATAL_FAILURE(sort_with_the_program(old, updated));
  ASSERT_NE(updated, old);
  // Each moment: the system call at which the program is killed, and which one of its kind.
  // The records are loaded with one pread64 and checked with another; the journal is made with
  // openat, written with write and synced with fsync (the file, then the folder); the records
  // are written with one pwrite64 and synced with fdatasync; the journal removed with unlink,
  // then the folder synced again.
  const struct {
    const char* call;
    int nth;
  } moments[] = {
      {"pread64", 2},  {"pread64", 3},   {"write", 1},  {"fsync", 1}, {"fsync", 2},
      {"pwrite64", 1}, {"fdatasync", 1}, {"unlink", 1}, {"fsync", 3},
  };
  int olds = 0, news = 0;
  for (const auto& moment : moments) {
    SCOPED_TRACE(std::string(moment.call) + " #" + std::to_string(moment.nth));
    testing_support::TempFolder folder;
    write_file(folder / "KORVENT.DIR", old);
    PtyOptions options = killed_at(folder.path(), moment.call, moment.nth);
    {
      PtySession session(options);
      ASSERT_NO_FATAL_FAILURE(sort_directory(session));
      // The program dies at the chosen call, or, for a call it never makes that often, gets
      // back to the menu; either way this is the end of its run.
      session.wait_for([&] {
        return session.screen_dump().find(" done !") != std::string::npos ||
               has_ended(session.pid());
      });
      ::kill(-session.pid(), SIGKILL);
      session.wait_exit();
    }
    const ExitStatus restart = start_and_quit(options.directory);
    EXPECT_TRUE(restart.exited && restart.code == 0);
    const std::string after = read_file(options.directory / "KORVENT.DIR");
    EXPECT_FALSE(fs::exists(options.directory / "KORVENT.DIR-journal"));
    EXPECT_TRUE(after == old || after == updated) << "a torn directory";
    olds += after == old;
    news += after == updated;
  }
  EXPECT_GT(olds, 0);
  EXPECT_GT(news, 0);
  RecordProperty("old", olds);
  RecordProperty("new", news);
}

// An instance at the menu while another one's sort is killed half-way: its listing prints the
// directory as it was, and its own sort works on that directory, never on the torn one.
TEST(WriteBackKilled, AnInstanceAlreadyRunningFindsTheHotJournalAtItsNextOpening) {
  if (!have_strace())
    GTEST_SKIP() << "strace is not installed: no way to stop the program mid-call";
  const std::string old = unsorted_directory();
  std::string sorted;
  ASSERT_NO_FATAL_FAILURE(sort_with_the_program(old, sorted));
  testing_support::TempFolder folder;
  const fs::path file = folder / "KORVENT.DIR";
  write_file(file, old);
  PtyOptions first_options;
  first_options.directory = folder.path();
  first_options.arguments = {"--printer=" + (folder / "listing.prn").string()};
  PtySession first(first_options);
  ASSERT_TRUE(wait_for_selection_prompt(first)) << first.screen_dump();
  {
    PtySession second(killed_at(folder.path(), "pwrite64", 1));
    ASSERT_NO_FATAL_FAILURE(sort_directory(second));
    EXPECT_TRUE(second.wait_for([&] { return has_ended(second.pid()); }));
    ::kill(-second.pid(), SIGKILL);
    second.wait_exit();
  }
  ASSERT_TRUE(fs::exists(folder / "KORVENT.DIR-journal"));
  // Killed as its records went to the file: half of them there, as a write cut short leaves it.
  std::string torn = read_file(file);
  ASSERT_TRUE(same_directory(torn, old));
  torn.replace(512, std::size_t{30} * 128, sorted.substr(512, std::size_t{30} * 128));
  write_file(file, torn);
  ASSERT_NE(torn, old);
  ASSERT_NE(entry_name(torn, 1), entry_name(old, 1));

  first.send("2\r");
  ASSERT_TRUE(first.wait_for([&] {
    return fs::exists(folder / "listing.prn") &&
           read_file(folder / "listing.prn").find("60-") != std::string::npos;
  })) << first.screen_dump();
  ASSERT_TRUE(wait_for_selection_prompt(first)) << first.screen_dump();
  EXPECT_TRUE(same_directory(read_file(file), old));
  EXPECT_FALSE(fs::exists(folder / "KORVENT.DIR-journal"));
  const std::string listing = read_file(folder / "listing.prn");
  EXPECT_NE(listing.find(" 1-" + entry_name(old, 1)), std::string::npos) << listing;

  ASSERT_NO_FATAL_FAILURE(sort_directory(first));
  ASSERT_TRUE(first.wait_for([&] {
    return first.screen_dump().find(" done !") != std::string::npos;
  })) << first.screen_dump();
  ASSERT_TRUE(wait_for_selection_prompt(first)) << first.screen_dump();
  first.send("0\r");
  first.wait_exit();
  EXPECT_TRUE(same_directory(read_file(file), sorted));
  EXPECT_FALSE(fs::exists(folder / "KORVENT.DIR-journal"));
}

// The move's grid stands with its first question: the directory is loaded and locked.
void open_the_grid(PtySession& session) {
  ASSERT_TRUE(wait_for_selection_prompt(session)) << session.screen_dump();
  session.send("1\r");
  ASSERT_TRUE(session.wait_for_text(16, 1, "Enter number (1-60) of entry to be moved"))
      << session.screen_dump();
}

TEST(WriteBackInstances, SecondInstanceFindsTheDirectoryInUseAndTheFirstWritesItsWork) {
  const std::string old = unsorted_directory();
  PtySession first;
  const fs::path file = first.directory() / "KORVENT.DIR";
  write_file(file, old);
  ASSERT_NO_FATAL_FAILURE(open_the_grid(first));
  first.send("1\r");
  ASSERT_TRUE(first.wait_for_text(17, 1, "Enter number (1-60) of entry to be swapped"))
      << first.screen_dump();
  first.send("2\r");  // entries 1 and 2 change places, in memory

  // The first instance's intent names it.
  const std::string in_use =
      "KORVENT.DIR: in use by another korvent-reorg, process " + std::to_string(first.pid());
  const struct {
    const char* choice;
    std::string account;
  } seconds[] = {
      {"3\r", "the sort did not start: " + in_use + "; KORVENT.DIR is as it was"},
      {"1\r", "the move did not start: " + in_use + "; KORVENT.DIR is as it was"},
  };
  for (const auto& [choice, account] : seconds) {
    SCOPED_TRACE(choice);
    PtyOptions options;
    options.directory = first.directory();
    PtySession second(options);
    ASSERT_TRUE(wait_for_selection_prompt(second)) << second.screen_dump();
    second.send(choice);
    if (std::string(choice) == "3\r") {
      ASSERT_TRUE(second.wait_for_text(17, 1, kSortQuestion)) << second.screen_dump();
      second.send("y\r");
    }
    EXPECT_TRUE(second.wait_for([&] {
      return second.screen_dump().find("KORVENT.DIR not found.") != std::string::npos;
    })) << second.screen_dump();
    EXPECT_TRUE(ended_failing(second, account));
    EXPECT_TRUE(same_directory(read_file(file), old));
  }

  first.send("\r");  // no more exchanges: the write-back
  ASSERT_TRUE(first.wait_for([&] {
    return first.screen_dump().find("Enter Selection:") != std::string::npos;
  })) << first.screen_dump();
  first.send("0\r");
  first.wait_exit();
  const std::string after = read_file(file);
  EXPECT_EQ(entry_name(after, 1), entry_name(old, 2));
  EXPECT_EQ(entry_name(after, 2), entry_name(old, 1));
  EXPECT_FALSE(fs::exists(first.directory() / "KORVENT.DIR-journal"));
}

// Another program writes `bytes` at `offset` of the file in place, as a terminal program saves
// one entry: a process of its own, the file neither cut nor replaced.
void write_in_place(const fs::path& file, std::size_t offset, const std::string& bytes) {
  const std::string command = "printf '%s' '" + bytes + "' | dd of='" + file.string() +
                              "' bs=1 seek=" + std::to_string(offset) + " conv=notrunc status=none";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// One exchange typed at the grid's two questions; the grid comes back.
void exchange(PtySession& session, int first, int second) {
  session.send(std::to_string(first) + "\r");
  ASSERT_TRUE(session.wait_for_text(17, 1, "Enter number (1-60) of entry to be swapped"))
      << session.screen_dump();
  session.send(std::to_string(second) + "\r");
  ASSERT_TRUE(session.wait_for([&] {
    return session.row(17).empty() &&
           session.row(16).starts_with("Enter number (1-60) of entry to be moved");
  })) << session.screen_dump();
}

// While the grid is shown, another program saves a new number in one entry; the user has
// exchanged 1 and 2, and 3 and 50. An entry the user did not move: both the other program's
// change and the exchanges are in the file, and the run goes on as after any move. An entry the
// user moved: the other program's file stays as it left it, and the exchanges are named.
TEST(WriteBackOtherPrograms, AChangeBesideTheExchangesIsKeptWithThemAndOneInTheirWayAlone) {
  const struct {
    const char* what;
    int entry;
    const char* account;  // none: the move is saved
  } cases[] = {
      {"an entry the user did not move", 9, nullptr},
      {"an entry the user moved", 50,
       "saving the move failed: KORVENT.DIR was changed by another program since it was read; "
       "nothing was written over it; entries 1 and 2, 3 and 50 were not exchanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string old = unsorted_directory();
    PtySession session;
    const fs::path file = session.directory() / "KORVENT.DIR";
    write_file(file, old);
    ASSERT_NO_FATAL_FAILURE(open_the_grid(session));
    ASSERT_NO_FATAL_FAILURE(exchange(session, 1, 2));
    ASSERT_NO_FATAL_FAILURE(write_in_place(file, entry_offset(c.entry), "New number 555"));
    ASSERT_NO_FATAL_FAILURE(exchange(session, 3, 50));
    const std::string theirs = read_file(file);
    ASSERT_NE(theirs, old);
    session.send("\r");  // no more exchanges: the write-back
    if (c.account) {
      EXPECT_TRUE(ended_failing(session, c.account));
      EXPECT_EQ(session.screen_dump().find("Enter Selection:", 1000), std::string::npos);
      EXPECT_TRUE(same_directory(read_file(file), theirs));
    } else {
      ASSERT_TRUE(wait_for_selection_prompt(session)) << session.screen_dump();
      session.send("0\r");
      EXPECT_TRUE(ended_cleanly(session));
      const std::string after = read_file(file);
      EXPECT_EQ(entry_name(after, 9), entry_name(theirs, 9));
      EXPECT_EQ(entry_name(after, 9).substr(0, 14), "New number 555");
      EXPECT_EQ(entry_name(after, 1), entry_name(old, 2));
      EXPECT_EQ(entry_name(after, 2), entry_name(old, 1));
      EXPECT_EQ(entry_name(after, 3), entry_name(old, 50));
      EXPECT_EQ(entry_name(after, 50), entry_name(old, 3));
      EXPECT_EQ(after.substr(kRecords * kRecordBytes), old.substr(kRecords * kRecordBytes));
    }
    EXPECT_FALSE(fs::exists(session.directory() / "KORVENT.DIR-journal"));
  }
}

// The file replaced or deleted: the name no longer leads to the file loaded, whose changes
// cannot be carried anywhere. Nothing is written.
TEST(WriteBackOtherPrograms, AFileReplacedOrDeletedDuringAMoveIsLeftAsTheOtherProgramLeftIt) {
  const struct {
    const char* what;
    void (*change)(const fs::path& folder);
    const char* name_after;  // the file the other program left under the name, or none
  } cases[] = {
      {"replaced through a rename",
       [](const fs::path& folder) {
         write_file(folder / "new.dir", initialised_directory({"Replacement"}));
         fs::rename(folder / "new.dir", folder / "KORVENT.DIR");
       },
       "replacement"},
      {"deleted", [](const fs::path& folder) { fs::remove(folder / "KORVENT.DIR"); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string old = unsorted_directory();
    PtySession session;
    const fs::path file = session.directory() / "KORVENT.DIR";
    write_file(file, old);
    ASSERT_NO_FATAL_FAILURE(open_the_grid(session));
    ASSERT_NO_FATAL_FAILURE(exchange(session, 1, 2));
    c.change(session.directory());
    const std::string theirs = c.name_after ? read_file(file) : std::string();
    session.send("\r");  // the write-back
    // The silent ending of the writing step, and the reason on standard error.
    EXPECT_TRUE(ended_failing(session,
                              "saving the move failed: KORVENT.DIR was changed by another "
                              "program since it was read; nothing was written over it; entries "
                              "1 and 2 were not exchanged"));
    EXPECT_EQ(session.screen_dump().find("Enter Selection:", 1000), std::string::npos);
    if (c.name_after) {
      EXPECT_TRUE(same_directory(read_file(file), theirs));
    } else {
      EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_FALSE(fs::exists(session.directory() / "KORVENT.DIR-journal"));
  }
}

}  // namespace
}  // namespace e2e
