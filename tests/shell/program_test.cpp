// The program as a whole against the fakes: start-up, the main menu, the ways out, how the
// failure trap meets the operations' failures, and the outcome of every ending: its exit
// status and the line for standard error.
#include "shell/program.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "directory/record.h"
#include "support/fake_disk.h"
#include "support/fakes.h"
#include "support/same_directory.h"

using testing_support::same_directory;

namespace {

using testing_support::ConsoleRig;
using testing_support::FakeDisk;

// A complete directory: the marker in record 1 and sixty named entries.
std::string initialised_directory() {
  std::string bytes(directory::kDirectorySize, '\0');
  bytes.replace(0, 10, "INITIALIII");
  for (int n = 1; n <= directory::kEntryCount; ++n) {
    std::string name = "ENTRY " + std::to_string(n);
    name.resize(24, ' ');
    bytes.replace(static_cast<std::size_t>(directory::record_of_entry(n) - 1) * 128, 24, name);
  }
  return bytes;
}

class Program : public testing::Test {
 protected:
  shell::Outcome run() {
    int gave_back = 0;
    shell::Outcome outcome = shell::run_program({rig.console, disk, 80, [&] { ++gave_back; }});
    EXPECT_EQ(gave_back, 1);
    return outcome;
  }
  // A run that must end through a failure; its line for standard error.
  std::string run_failing() {
    const shell::Outcome outcome = run();
    EXPECT_EQ(outcome.status, shell::kStatusFailed);
    return outcome.error_line;
  }
  // A run that must end with nothing failed.
  void run_done() {
    const shell::Outcome outcome = run();
    EXPECT_EQ(outcome.status, shell::kStatusDone);
    EXPECT_EQ(outcome.error_line, "");
  }
  std::string row(int r) const { return rig.row(r); }
  std::string screen_text() const {
    std::string all;
    for (int r = 1; r <= 25; ++r) all += row(r) + "\n";
    return all;
  }

  ConsoleRig rig;
  FakeDisk disk;
};

TEST_F(Program, DrawsTheTitleAndTheMenuAtTheirPlaces) {
  rig.keys.press_break();
  run_done();

  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2),
            std::string(14, ' ') + "Program to reorganize the KORVENT.DIR Dialing Directory");
  const std::string indent(20, ' ');
  EXPECT_EQ(row(5), indent + "<0> To terminate program");
  EXPECT_EQ(row(7), indent + "<1> To move (swap) directory entries within directory");
  EXPECT_EQ(row(9), indent + "<2> To list entire directory on printer");
  EXPECT_EQ(row(11), indent + "<3> To sort directory alphabetically by NAME field");
  EXPECT_EQ(row(14), indent + "Enter Selection:");
  for (int r : {3, 4, 6, 8, 10, 12, 13}) EXPECT_EQ(row(r), "") << r;
  // The Break at the prompt: a line end, "*Break*", the program end's line end.
  EXPECT_EQ(row(15), "*Break*");
  EXPECT_EQ(rig.screen().cursor_row(), 16);
  EXPECT_TRUE(rig.screen().cursor_visible());
  EXPECT_GE(rig.speaker.silences, 1);
}

TEST_F(Program, ChoiceZeroClearsTheScreenAndEndsOnRowTwo) {
  for (const char* answer : {"0\r", "\r", "-0.4\r"}) {
    ConsoleRig fresh;
    fresh.keys.type(answer);
    const shell::Outcome outcome = shell::run_program({fresh.console, disk, 80});
    EXPECT_EQ(outcome.status, shell::kStatusDone);
    EXPECT_EQ(outcome.error_line, "");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(fresh.row(r), "") << answer << " row " << r;
    EXPECT_EQ(fresh.screen().cursor_row(), 2);
    EXPECT_EQ(fresh.screen().cursor_column(), 1);
    EXPECT_FALSE(disk.contents.has_value()) << "the menu never opens the directory";
  }
}

TEST_F(Program, AnyOtherNumberShowsTheMenuAgainOverTheOldAnswer) {
  rig.keys.type("123\r");
  rig.keys.type("7\r");
  rig.keys.type("-1\r");
  rig.keys.press_break();
  run_done();
  EXPECT_EQ(row(14), std::string(20, ' ') + "Enter Selection: -13");
  EXPECT_FALSE(disk.contents.has_value());
}

TEST_F(Program, ARejectedSelectionIsAskedAgainAtTheStartOfTheNextRow) {
  rig.keys.type("x\r");
  rig.keys.press_break();
  run_done();
  EXPECT_EQ(row(15), "?Redo from start");
  EXPECT_EQ(row(16), "Enter Selection:");
}

TEST_F(Program, TheListingFirstAfterStartReportsAPrinterFailureWithItsLine) {
  rig.printer.fail_from = 30;
  rig.printer.status = console::printer_status::kTimeOut;
  rig.keys.type("2\r");
  // The title's 23 characters and its line end make the first line; the time-out comes in the
  // heading.
  EXPECT_EQ(run_failing(), "printing stopped after 1 line: /dev/lp9: not answering (timed out)");
  EXPECT_EQ(row(15), "");
  EXPECT_EQ(row(16), "Device Timeout in line 6000");
  EXPECT_EQ(row(17), "");
  EXPECT_EQ(rig.screen().cursor_row(), 18);
  EXPECT_EQ(rig.printer.bytes.size(), 31u) << "what was printed stays printed";
  EXPECT_EQ(disk.open_files, 0);
}

TEST_F(Program, AfterAMoveAListingFailureEndsSilently) {
  disk.contents = initialised_directory();
  rig.printer.has_port = false;
  rig.keys.type("1\r");  // move
  rig.keys.type("\r");   // no exchange: written back, back to the menu
  rig.keys.type("2\r");  // the listing: no printer
  EXPECT_EQ(run_failing(), "nothing was printed: no printer: /dev/lp9");
  EXPECT_EQ(screen_text().find("Device"), std::string::npos) << screen_text();
  EXPECT_EQ(row(14), std::string(20, ' ') + "Enter Selection: 2");
  EXPECT_EQ(disk.open_files, 0);
}

TEST_F(Program, ADeclinedSortInstallsNoHandler) {
  disk.contents = initialised_directory();
  rig.printer.has_port = false;
  rig.keys.type("3\r");
  rig.keys.type("n\r");
  rig.keys.type("2\r");
  EXPECT_EQ(run_failing(), "nothing was printed: no printer: /dev/lp9");
  EXPECT_NE(screen_text().find("KORVENT.DIR not sorted"), std::string::npos) << screen_text();
  EXPECT_NE(screen_text().find("Device Unavailable in line 6000"), std::string::npos)
      << screen_text();
}

// The folder is left as it was found: the empty file the opening had to make goes again.
TEST_F(Program, AMissingDirectoryEndsWithNotInitialisedAndLeavesNoFileBehind) {
  rig.keys.type("1\r");
  EXPECT_EQ(run_failing(),
            "the move did not start: there was no KORVENT.DIR in this folder; none is left behind");
  EXPECT_FALSE(disk.contents.has_value());
  EXPECT_EQ(disk.count(testing_support::DiskStep::Create), 1);
  EXPECT_NE(screen_text().find("KORVENT.DIR not initialized."), std::string::npos);
  EXPECT_EQ(disk.open_files, 0);
  ASSERT_FALSE(rig.speaker.tones.empty());
  EXPECT_EQ(rig.speaker.tones.back(), (std::pair<int, int>{800, 4}));
}

TEST_F(Program, AnEmptyDirectoryFileThatWasThereStaysAndIsToldApart) {
  disk.contents = "";
  rig.keys.type("3\ry\r");
  EXPECT_EQ(run_failing(),
            "the sort did not start: KORVENT.DIR holds no dialing directory (its first record "
            "lacks the marker \"INITIALIII\"); KORVENT.DIR is as it was");
  EXPECT_TRUE(same_directory(disk.contents, std::optional<std::string>("")));
}

// A printer port that raises the Break request, as Ctrl+Break would, once it has been sent
// `break_after` bytes.
class BreakingPrinterPort final : public console::PrinterPort {
 public:
  BreakingPrinterPort(console::BreakRequest& request, std::size_t break_after)
      : request_(request), break_after_(break_after) {}
  bool present() const override { return true; }
  void initialise() override {}
  std::uint8_t send(std::uint8_t byte) override {
    bytes.push_back(static_cast<char>(byte));
    if (bytes.size() == break_after_) request_.set();
    return 0;
  }
  std::string name() const override { return "/dev/lp9"; }
  std::string bytes;

 private:
  console::BreakRequest& request_;
  std::size_t break_after_;
};

// The listing makes no Break check: it prints to its end and returns, the menu comes back with
// its prompt, and the Break is acted upon there before any key is taken.
TEST(ProgramBreak, ABreakDuringTheListingEndsTheProgramAtTheNextPrompt) {
  struct Run {
    std::string printed;
    int key_waits;
    std::string rows_14_to_16;
  };
  auto run_listing = [](std::size_t break_after) {
    testing_support::FakeDisplay display;
    console::BreakRequest request;
    testing_support::ScriptedKeys keys{request};
    testing_support::RecordingSpeaker speaker;
    BreakingPrinterPort printer{request, break_after};
    console::Console console{{display, keys, speaker, printer, request}};
    FakeDisk disk;
    disk.contents = initialised_directory();
    keys.type("2\r");
    EXPECT_EQ(shell::run_program({console, disk, 80}).status, shell::kStatusDone);
    EXPECT_EQ(disk.open_files, 0);
    std::string rows;
    for (int r = 14; r <= 16; ++r) {
      std::string text = console.screen().row_text(r);
      rows += text.erase(text.find_last_not_of(' ') + 1) + "|";
    }
    return Run{printer.bytes, keys.waits, rows};
  };

  const Run unbroken = run_listing(SIZE_MAX);  // ends when the keys run out, at the next prompt
  const Run broken = run_listing(100);
  EXPECT_GT(broken.printed.size(), 100u);
  EXPECT_EQ(broken.printed, unbroken.printed) << "the listing is printed to its end";
  // The two keys of "2", Enter, and no wait after the listing.
  EXPECT_EQ(broken.key_waits, 2);
  EXPECT_EQ(unbroken.key_waits, 3);
  EXPECT_EQ(broken.rows_14_to_16, std::string(20, ' ') + "Enter Selection: 2|*Break*||");
}

TEST_F(Program, AFailureOfTheMovesOpeningStepSaysNotFound) {
  rig.keys.type("1\r");
  disk.fail_at(testing_support::DiskStep::Open, 1, trap::FailureCode::DiskNotReady,
               "KORVENT.DIR: No such device or address");
  EXPECT_EQ(run_failing(),
            "the move did not start: KORVENT.DIR: No such device or address; KORVENT.DIR is as it "
            "was");
  EXPECT_EQ(row(15), "KORVENT.DIR not found.");
}

// A file that cannot be written fails the move's and the sort's opening before any work is
// asked of the user; the listing only reads it and prints it.
TEST_F(Program, AWriteProtectedDirectoryFailsTheMoveAndTheSortAtOnceButIsListed) {
  const struct {
    const char* keys;
    int not_found_row;
    const char* row_text;  // "not found" where the cursor stood
    const char* line;
  } cases[] = {
      {"1\r", 15, "KORVENT.DIR not found.",
       "the move did not start: KORVENT.DIR: Permission denied; KORVENT.DIR is as it was"},
      {"3\ry\r", 19, "Sorting KORVENT.DIRKORVENT.DIR not found.",
       "the sort did not start: KORVENT.DIR: Permission denied; KORVENT.DIR is as it was"},
  };
  for (const auto& c : cases) {
    ConsoleRig fresh;
    FakeDisk protected_disk;
    protected_disk.contents = initialised_directory();
    protected_disk.write_protected = true;
    fresh.keys.type(c.keys);
    const shell::Outcome outcome = shell::run_program({fresh.console, protected_disk, 80});
    EXPECT_EQ(outcome.status, shell::kStatusFailed) << c.keys;
    EXPECT_EQ(outcome.error_line, c.line);
    EXPECT_EQ(fresh.row(c.not_found_row), c.row_text) << c.keys;
    EXPECT_EQ(fresh.keys.waits, static_cast<int>(std::string_view(c.keys).size()))
        << "no question after the opening";
    EXPECT_TRUE(same_directory(protected_disk.contents, initialised_directory()));
  }

  disk.contents = initialised_directory();
  disk.write_protected = true;
  rig.keys.type("2\r0\r");
  run_done();
  EXPECT_EQ(disk.accesses, std::vector<directory::Access>{directory::Access::ReadOnly});
  EXPECT_NE(rig.printer.bytes.find("ENTRY 60"), std::string::npos);
}

TEST_F(Program, AWriteBackCutShortTellsTheReasonAndThatTheFileIsAsItWas) {
  disk.contents = initialised_directory();
  disk.fail_at(testing_support::DiskStep::Write, 1, trap::FailureCode::DiskFull,
               "KORVENT.DIR: No space left on device");
  rig.keys.type("1\r1\r2\r\r");
  EXPECT_EQ(run_failing(),
            "saving the move failed: KORVENT.DIR: No space left on device; KORVENT.DIR is as it "
            "was");
  EXPECT_TRUE(same_directory(disk.contents, initialised_directory()));
  EXPECT_EQ(disk.open_files, 0);
}

// Another program changes the file while the grid is shown (here: at the write-back, before it
// reads the file again). A change to an entry the user did not move is kept beside the
// exchanges; one to an entry the user moved is kept alone, and the line names the exchanges.
TEST_F(Program, AnotherProgramsChangeAndTheExchangesAreBothKeptUnlessTheyOverlap) {
  const auto entry_at = [](int n) {
    return static_cast<std::size_t>(directory::record_of_entry(n) - 1) * 128;
  };
  const struct {
    const char* what;
    int changed_entry;
    std::string keys;
    const char* line;
  } cases[] = {
      {"an entry not moved", 9, "1\r1\r2\r3\r60\r\r0\r", ""},
      {"an entry moved", 60, "1\r1\r2\r3\r60\r4\r4\r\r",
       "saving the move failed: KORVENT.DIR was changed by another program since it was read; "
       "nothing was written over it; entries 1 and 2, 3 and 60 were not exchanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleRig fresh;
    FakeDisk file;
    file.contents = initialised_directory();
    std::string theirs = *file.contents;
    theirs.replace(entry_at(c.changed_entry), 10, "NEW NUMBER");
    file.before_step = [&](testing_support::DiskStep step) {
      if (step == testing_support::DiskStep::StillNamed) file.contents = theirs;
    };
    fresh.keys.type(c.keys);
    const shell::Outcome outcome = shell::run_program({fresh.console, file, 80});
    EXPECT_EQ(outcome.error_line, c.line);
    if (*c.line != '\0') {
      EXPECT_EQ(outcome.status, shell::kStatusFailed);
      EXPECT_TRUE(same_directory(file.contents, theirs));
      continue;
    }
    EXPECT_EQ(outcome.status, shell::kStatusDone);
    std::string both = theirs;
    const auto swap = [&](int a, int b) {
      const std::string first = both.substr(entry_at(a), 104);
      both.replace(entry_at(a), 104, both.substr(entry_at(b), 104));
      both.replace(entry_at(b), 104, first);
    };
    swap(1, 2);
    swap(3, 60);
    EXPECT_TRUE(same_directory(file.contents, both));
  }
}

// No memory, wherever it runs out, is failure 7 of the step under way.
TEST_F(Program, NoMemoryAtTheMovesOpeningSaysNotFoundAndOutOfMemory) {
  struct ExhaustedDisk final : directory::Disk {
    directory::OpenedFile open(std::string_view, directory::Access) override {
      throw std::bad_alloc();
    }
    std::string name_in_use(std::string_view name) override { return std::string(name); }
    std::string real_name(std::string_view name) override { return std::string(name); }
    std::uint32_t effective_user() override { return 0; }
    directory::FileContent read_file(std::string_view, std::size_t) override { return {}; }
    directory::FileIdentity write_file_durably(std::string_view, std::span<const std::uint8_t>,
                                               const directory::Ownership&) override {
      return {};
    }
    directory::Removal remove_file(std::string_view, std::uint64_t, std::uint64_t) override {
      return {};
    }
    void empty_file(std::string_view, std::uint64_t, std::uint64_t) override {}
    void sync_folder(std::string_view) override {}
  } exhausted;
  rig.keys.type("1\r");
  const shell::Outcome outcome = shell::run_program({rig.console, exhausted, 80});
  EXPECT_EQ(outcome.status, shell::kStatusFailed);
  EXPECT_EQ(outcome.error_line, "the move did not start: no memory left; KORVENT.DIR is as it was");
  EXPECT_EQ(row(15), "KORVENT.DIR not found.");
}

// What the display showed when the program waited on a slow disk or printer.
struct Seen {
  std::string row;  // the row that shows the work
  bool cursor_visible;
};

// The sort's progress row is on the display before every disk call, each dot as its pass begins,
// and the cursor is hidden all the while.
TEST_F(Program, ASlowDiskFindsTheSortsProgressOnTheDisplay) {
  disk.contents = initialised_directory();  // ENTRY 1 to ENTRY 60: not in order
  constexpr int kSortingRow = 19;
  std::vector<Seen> at_disk;
  disk.before_step = [&](testing_support::DiskStep) {
    at_disk.push_back({testing_support::trimmed_row(rig.display.shown, kSortingRow),
                       rig.display.shown.cursor_visible()});
  };
  std::vector<std::string> shown_rows;
  rig.display.watch = [&](const console::Screen& screen) {
    const std::string progress = testing_support::trimmed_row(screen, kSortingRow);
    if (shown_rows.empty() || shown_rows.back() != progress) shown_rows.push_back(progress);
  };
  rig.keys.type("3\ry\r");
  rig.keys.press_break();
  run_done();

  const std::string final_row = row(kSortingRow);
  ASSERT_TRUE(final_row.ends_with(". done !")) << screen_text();
  const std::string with_dots = final_row.substr(0, final_row.size() - 7);
  const std::size_t passes = with_dots.size() - std::string("Sorting KORVENT.DIR").size();
  ASSERT_GT(passes, 1u);
  ASSERT_FALSE(at_disk.empty());
  // Opening and loading: the progress line without dots; writing back: all the dots.
  EXPECT_EQ(at_disk.front().row, "Sorting KORVENT.DIR");
  EXPECT_EQ(at_disk.back().row, with_dots);
  for (const Seen& seen : at_disk) EXPECT_FALSE(seen.cursor_visible) << seen.row;
  // Every dot was shown on its own, before the next one was written.
  std::vector<std::string> dots_shown;
  for (const std::string& shown : shown_rows) {
    if (shown.starts_with("Sorting") && !shown.ends_with("!")) dots_shown.push_back(shown);
  }
  ASSERT_EQ(dots_shown.size(), passes + 1);
  for (std::size_t i = 0; i <= passes; ++i) {
    EXPECT_EQ(dots_shown[i], "Sorting KORVENT.DIR" + std::string(i, '.'));
  }
}

// During a listing to a slow printer the display shows the typed selection with the cursor
// hidden; so does it at every disk call of the listing.
TEST_F(Program, ASlowPrinterOrDiskFindsTheSelectionShownAndTheCursorHidden) {
  disk.contents = initialised_directory();
  std::vector<Seen> seen;
  const auto record = [&] {
    seen.push_back(
        {testing_support::trimmed_row(rig.display.shown, 14), rig.display.shown.cursor_visible()});
  };
  rig.printer.before_send = [&](std::uint8_t) { record(); };
  disk.before_step = [&](testing_support::DiskStep) { record(); };
  rig.keys.type("2\r");
  rig.keys.press_break();
  run_done();

  ASSERT_GT(rig.printer.bytes.size(), 60u * 80u);
  ASSERT_GT(seen.size(), rig.printer.bytes.size());
  for (const Seen& s : seen) {
    ASSERT_EQ(s.row, std::string(20, ' ') + "Enter Selection: 2");
    ASSERT_FALSE(s.cursor_visible);
  }
}

}  // namespace
