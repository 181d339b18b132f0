// Move entries: the grid, the two questions, the exchanges and what the write-back leaves in
// the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "operations/directory_bytes.h"
#include "operations/operation_rig.h"
#include "operations/operations.h"
#include "support/case_names.h"
#include "support/same_directory.h"
#include "trap/failure.h"

using testing_support::same_directory;

namespace operations_test {
namespace {

// Runs operations::move_entries with a scripted keyboard and checks the screen kept at each key
// wait, the entry images in the file afterwards, and what remains when a Break or a disk failure
// ends the run. Each test sets rig.disk.contents first and then queues its whole key script,
// because the call returns only when the dialogue is over. Grid offsets follow from cells of 19
// characters with one blank between them, so the fourth column starts at offset 60. Swaps are
// judged by entry images, since the write-back also changes the bytes behind them.
constexpr const char* kFirstPrompt = "Enter number (1-60) of entry to be moved, or <C/R> to end ? ";
// 54 characters, ending just before the number item. With " 5 ? " added the question is 59
// characters long, so its answer starts in column 60.
constexpr const char* kSecondPrompt = "Enter number (1-60) of entry to be swapped with entry ";

// "Entry 07 of sixty, long": 23 characters, different in every entry, cut to 16 in the grid.
std::string long_name(int entry) {
  char name[32];
  std::snprintf(name, sizeof name, "Entry %02d of sixty, long", entry);
  return name;
}

std::vector<std::string> sixty_long_names() {
  std::vector<std::string> names;
  for (int n = 1; n <= 60; ++n) {
    names.push_back(long_name(n));
  }
  return names;
}

// One grid cell as the user sees it: the number right-aligned in two places, a blank, 16
// characters of the name.
std::string cell(int number, const std::string& name) {
  // With "%2d" and the blank, the 16 name characters make every cell 19 wide for entries 1 to 60.
  char digits[8];
  std::snprintf(digits, sizeof digits, "%2d", number);
  return std::string(digits) + " " + left_justified(name, 16);
}

// True only while nothing has been typed: the prompt fills columns 1-60, so the cursor is at 61
// and moves to 62 with the first key. One showing of the question therefore counts once, and a
// prompt repeated lower down after a rejected answer does not count at all.
bool is_first_question(const Wait& wait) {
  return wait.cursor_row == 16 && wait.cursor_column == 61 &&
         wait.rows[15].substr(0, 60) == kFirstPrompt;
}
// Looks at the text of row 17 and not at the cursor, so each key awaited there counts: the answer
// "61" and Enter give three waits. The question stands on row 17 only if the first answer was
// accepted without a repeat.
bool is_second_question(const Wait& wait) {
  return wait.row(17).starts_with(kSecondPrompt);
}
int count_waits(const std::vector<Wait>& waits, bool (*which)(const Wait&)) {
  int count = 0;
  for (const Wait& wait : waits) {
    count += which(wait) ? 1 : 0;
  }
  return count;
}

class MoveEntries : public ::testing::Test {
 protected:
  // The script has to end with an answer that ends the dialogue, an empty one or 0 at the first
  // question. The keys are queued before the call because nothing can be typed while it runs.
  void run(const std::string& keys) {
    rig.type(keys);
    operations::move_entries(rig.context);
  }
  OperationRig rig;
};

TEST_F(MoveEntries, GridShowsEveryEntryInItsCell) {
  const std::vector<std::string> names = sixty_long_names();
  rig.disk.contents = directory_of_names(names);
  run("\r");

  // front() on an empty vector is undefined, so the test stops here if no key was ever awaited.
  ASSERT_FALSE(rig.keys.waits.empty());
  const Wait& grid = rig.keys.waits.front();
  for (int line = 1; line <= 15; ++line) {
    std::string expected;
    for (int column = 0; column < 4; ++column) {
      const int entry = line + 15 * column;
      expected += (column == 0 ? "" : " ") + cell(entry, names[entry - 1]);
    }
    // Four cells of 19 and three blanks between them make 79, which leaves column 80 blank in the
    // comparison below.
    ASSERT_EQ(expected.size(), 79u);
    EXPECT_EQ(grid.rows[line - 1], expected + " ") << "grid line " << line;
  }
  EXPECT_TRUE(is_first_question(grid));
  for (int row = 17; row <= 25; ++row) {
    EXPECT_EQ(grid.row(row), "") << "row " << row;
  }
}

TEST_F(MoveEntries, GridShowsNamesAsStoredTrailingBlanksAndBlankEntriesIncluded) {
  rig.disk.contents = directory_of_names({"Al", "", "   indented"});
  run("\r");

  const Wait& grid = rig.keys.waits.front();
  // Each expected text is one whole cell of 19 characters. The stored name is neither trimmed nor
  // shifted: the three leading blanks of "   indented" stay, and an empty name still shows its
  // number.
  EXPECT_EQ(grid.rows[0].substr(0, 19), " 1 Al              ");
  EXPECT_EQ(grid.rows[1].substr(0, 19), " 2                 ");
  EXPECT_EQ(grid.rows[2].substr(0, 19), " 3    indented     ");
  // Entry 60 was given no name here and shows the dashes of a blank entry, cut to 16.
  EXPECT_EQ(grid.rows[14].substr(60, 19), "60 ----------------");
}

TEST_F(MoveEntries, QuestionsStandWhereTheAnswersAreTyped) {
  rig.disk.contents = directory_of_names(sixty_long_names());
  run("5\r7\r0\r");

  const std::vector<Wait>& waits = rig.keys.waits;
  // Waits are counted per key: 0 before "5", 1 before its Enter, 2 before "7", 3 before its Enter,
  // and 4 at the grid drawn after the exchange.
  ASSERT_GE(waits.size(), 5u);
  EXPECT_TRUE(is_first_question(waits[0]));
  EXPECT_EQ(waits[1].cursor_column, 62);  // the "5" typed after the "? "
  // The second question on the row below: the text, the number item " 5 ", then "? ".
  EXPECT_EQ(waits[2].rows[16].substr(0, 59), std::string(kSecondPrompt) + " 5 ? ");
  EXPECT_EQ(waits[2].cursor_row, 17);
  EXPECT_EQ(waits[2].cursor_column, 60);
  EXPECT_EQ(waits[3].cursor_column, 61);
  // After the exchange the screen is cleared and the grid drawn again.
  EXPECT_TRUE(is_first_question(waits[4]));
  EXPECT_EQ(waits[4].row(17), "");
  // The numbers belong to the places and stay put, so cell 5 now carries the name of entry 7 and
  // cell 7 that of entry 5.
  EXPECT_EQ(waits[4].rows[4].substr(0, 19), cell(5, long_name(7)));
  EXPECT_EQ(waits[4].rows[6].substr(0, 19), cell(7, long_name(5)));
}

TEST_F(MoveEntries, ScreenIsClearedOnTheWayBackToTheMenu) {
  rig.disk.contents = directory_of_names({"Al"});
  run("0\r");

  for (int row = 1; row <= 25; ++row) {
    // Reads the screen as it is after the return, not a picture from a key wait; those were all
    // taken before the final clearing.
    EXPECT_EQ(rig.row(row), "") << "row " << row;
  }
  EXPECT_EQ(rig.console.screen().cursor_row(), 1);
  EXPECT_EQ(rig.console.screen().cursor_column(), 1);
  EXPECT_EQ(rig.disk.open_files, 0);
}

struct SwapCase {
  const char* what;
  const char* keys;
  std::vector<std::pair<int, int>> moved;  // {entry, original entry it holds afterwards}
};

class MoveSwaps : public MoveEntries, public ::testing::WithParamInterface<SwapCase> {};

// Every image differs from the others in name, phone, strip and pace, so an exchange that moved
// only some of the fields would fail the comparison of whole images.
TEST_P(MoveSwaps, WholeImagesChangePlacesAndTheRestStay) {
  std::vector<std::string> images;
  for (int n = 1; n <= 60; ++n) {
    images.push_back(image_of({.name = long_name(n),
                               .phone = std::to_string(1000 + n),
                               .strip = static_cast<std::int16_t>(n),
                               .pace = static_cast<std::int16_t>(-n)}));
  }
  rig.disk.contents = directory_with(images);
  run(GetParam().keys);

  // Has 61 places so that entry numbers can be used as indexes; place 0 is not used. Each entry
  // first holds itself, and the pairs of the case then overwrite the ones that moved.
  std::vector<int> holds(61);
  for (int n = 1; n <= 60; ++n) {
    holds[n] = n;
  }
  for (auto [entry, original] : GetParam().moved) {
    holds[entry] = original;
  }
  for (int n = 1; n <= 60; ++n) {
    EXPECT_EQ(image_in(rig.file(), n), images[holds[n] - 1]) << "entry " << n;
  }
}

// In the last case 3 and 17 change places first, so 3 holds the old 17. The exchange of 3 with 60
// then takes that image on to 60, which leaves 3 with 60, 17 with 3 and 60 with 17. The second
// case ends with an empty answer, the others with 0.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, MoveSwaps,
    ::testing::Values(
        SwapCase{.what = "first and last", .keys = "1\r60\r0\r", .moved = {{1, 60}, {60, 1}}},
        SwapCase{.what = "exchanged and exchanged back", .keys = "3\r17\r17\r3\r\r", .moved = {}},
        SwapCase{.what = "an entry with itself", .keys = "12\r12\r0\r", .moved = {}},
        SwapCase{.what = "two exchanges in a row",
                 .keys = "3\r17\r3\r60\r0\r",
                 .moved = {{3, 60}, {17, 3}, {60, 17}}}),
    testing_support::NamedBy<&SwapCase::what>{});

TEST_F(MoveEntries, AfterExchangingFirstAndLastTheNumbersStayAndTheNamesMove) {
  rig.disk.contents = directory_of_names(sixty_long_names());
  run("1\r60\r0\r");

  // The loop runs through all waits and keeps the last one at a fresh first question, which is the
  // grid drawn after the exchange. The pointer stays valid because no wait is added after run.
  const Wait* regrid = nullptr;
  for (const Wait& wait : rig.keys.waits) {
    if (is_first_question(wait)) {
      regrid = &wait;
    }
  }
  ASSERT_NE(regrid, nullptr);
  EXPECT_EQ(regrid->rows[0].substr(0, 19), cell(1, long_name(60)));
  EXPECT_EQ(regrid->rows[14].substr(60, 19), cell(60, long_name(1)));
}

TEST_F(MoveEntries, ExchangingAnEntryWithItselfStillRedrawsTheGrid) {
  rig.disk.contents = directory_of_names(sixty_long_names());
  run("12\r12\r0\r");
  // One for the opening grid and one for the redraw; the keys typed in between move the cursor on
  // and are not counted.
  EXPECT_EQ(count_waits(rig.keys.waits, is_first_question), 2);
}

struct OutOfRangeCase {
  const char* what;
  const char* keys;
  int first_questions;   // how often the grid and the first question were shown
  int second_questions;  // waits at the second question
};

class MoveOutOfRange : public MoveEntries, public ::testing::WithParamInterface<OutOfRangeCase> {};

// Numbers outside 1-60 never reach the table: the directory comes back as it was.
TEST_P(MoveOutOfRange, NeverReachesTheTable) {
  const std::string original = directory_of_names(sixty_long_names());
  rig.disk.contents = original;
  run(GetParam().keys);

  for (int n = 1; n <= 60; ++n) {
    // Compares the entry images and not the whole file, because leaving through the write-back
    // gives the records other trailing bytes even when no entry has moved.
    EXPECT_EQ(image_in(rig.file(), n), image_in(original, n));
  }
  EXPECT_EQ(count_waits(rig.keys.waits, is_first_question), GetParam().first_questions);
  EXPECT_EQ(count_waits(rig.keys.waits, is_second_question), GetParam().second_questions);
}

// A first number outside the range is ignored at once (no second question); a second one
// outside it, 0 included, ignores the pair. Each typed key is one wait at its question.
INSTANTIATE_TEST_SUITE_P(
    Numbers, MoveOutOfRange,
    ::testing::Values(OutOfRangeCase{"first 61", "61\r0\r", 2, 0},
                      OutOfRangeCase{"first minus 1", "-1\r0\r", 2, 0},
                      OutOfRangeCase{"first the largest number", "32767\r0\r", 2, 0},
                      OutOfRangeCase{"first the smallest number", "-32768\r0\r", 2, 0},
                      OutOfRangeCase{"second 0", "5\r0\r0\r", 2, 2},
                      OutOfRangeCase{"second 61", "5\r61\r0\r", 2, 3},
                      OutOfRangeCase{"second minus 60", "60\r-60\r0\r", 2, 4},
                      OutOfRangeCase{"second empty", "1\r\r0\r", 2, 1}),
    testing_support::NamedBy<&OutOfRangeCase::what>{});

TEST_F(MoveEntries, RejectedAnswersAreAskedAgainWithoutRedrawingTheGrid) {
  rig.disk.contents = directory_of_names(sixty_long_names());
  // A letter at the first question, then 5; a letter at the second, then 7.
  run("x\r5\rq\r7\r0\r");

  // Waits 0 and 1 belong to "x" and its Enter, 2 and 3 to "5", 4 and 5 to "q", and 6 is the
  // repeated second question.
  const std::vector<Wait>& waits = rig.keys.waits;
  // The wait after "x" and Enter: the message below the answer, the whole prompt again.
  ASSERT_GE(waits.size(), 8u);
  EXPECT_EQ(waits[2].row(16), std::string(kFirstPrompt) + "x");
  EXPECT_EQ(waits[2].row(17), "?Redo from start");
  EXPECT_EQ(waits[2].rows[17].substr(0, 60), kFirstPrompt);
  EXPECT_EQ(waits[2].cursor_row, 18);
  EXPECT_EQ(waits[2].cursor_column, 61);
  // The second question on row 19; after "q", the message follows the typed text, and only
  // "? " stands on the next row.
  EXPECT_EQ(waits[6].row(19), std::string(kSecondPrompt) + " 5 ? q?Redo from start");
  // The row loses its trailing blank when trimmed, so "? " reads as "?". The cursor in column 3
  // shows that the blank was printed.
  EXPECT_EQ(waits[6].row(20), "?");
  EXPECT_EQ(waits[6].cursor_row, 20);
  EXPECT_EQ(waits[6].cursor_column, 3);
  // The first grid row is still there after both rejected answers, so the questions were repeated
  // below it without clearing the screen.
  EXPECT_EQ(waits[6].rows[0].substr(0, 19), cell(1, long_name(1)));

  EXPECT_EQ(image_in(rig.file(), 5), named(long_name(7)));
  EXPECT_EQ(image_in(rig.file(), 7), named(long_name(5)));
}

// A name is renewed when its first five characters are dashes. Four dashes, or a blank before the
// five, leave the entry as it was. Entry n lies in record n + 4, so records 1-4 hold no entries
// and must come back byte for byte, as must whatever follows record 64.
TEST_F(MoveEntries, WriteBackRenewsFiveDashNamesAndGivesEveryRecordTheTrailingBytesOfRecord64) {
  std::string original = directory_with(
      {named("-----renewed"), named("----kept"), named(" -----kept too"), named("Plain")});
  original += "bytes after record 64";
  rig.disk.contents = original;
  run("\r");

  const std::string& file = rig.file();
  ASSERT_EQ(file.size(), original.size());
  EXPECT_EQ(file.substr(0, 4 * kRecord), original.substr(0, 4 * kRecord));  // records 1-4
  EXPECT_EQ(file.substr(kFullSize), "bytes after record 64");
  EXPECT_EQ(image_in(file, 1), blank_1200());
  EXPECT_EQ(image_in(file, 2), named("----kept"));
  EXPECT_EQ(image_in(file, 3), named(" -----kept too"));
  EXPECT_EQ(image_in(file, 4), named("Plain"));
  for (int n = 5; n <= 60; ++n) {
    EXPECT_EQ(image_in(file, n), blank_1200()) << "entry " << n;
  }
  for (int record = 5; record <= 64; ++record) {
    EXPECT_EQ(trailing_in(file, record), trailing_of_record(64)) << "record " << record;
  }
}

// The dashes in the name alone decide. Every other field here differs from the template on
// purpose, to show that the whole image is replaced and not just the name.
TEST_F(MoveEntries, BlankEntryWithOddFieldsBecomesExactlyThe1200BaudTemplate) {
  rig.disk.contents = directory_with({image_of({.name = "------------------------",
                                                .phone = "x",
                                                .baud = "9600",
                                                .settings = "E71YY",
                                                .strip = 3,
                                                .field26 = "",
                                                .pace_characters = "abc",
                                                .pace = 9})});
  run("\r");
  EXPECT_EQ(image_in(rig.file(), 1), blank_1200());
}

TEST_F(MoveEntries, ShortFileGrowsToSixtyFourRecordsWithItsMissingEntriesAsZeroBytes) {
  rig.disk.contents = left_justified("INITIALIII", kRecord);
  run("1\r2\r0\r");

  const std::string& file = rig.file();
  ASSERT_EQ(file.size(), kFullSize);
  EXPECT_EQ(file.substr(0, kRecord), left_justified("INITIALIII", kRecord));
  // Missing entries are read as zero bytes. Their names do not start with dashes, so they are not
  // renewed as blank entries, and exchanging 1 with 2 swaps zeros for zeros.
  EXPECT_EQ(file.substr(4 * kRecord), std::string(60 * kRecord, '\0'));
}

struct BreakCase {
  const char* what;
  const char* keys_before_break;
};

class MoveBreak : public MoveEntries, public ::testing::WithParamInterface<BreakCase> {};

// The first name starts with five dashes, so a write-back would change the file even where no
// exchange was made. In the third case entries 2 and 3 were already exchanged, but only in memory,
// and the Break discards that.
TEST_P(MoveBreak, EndsTheProgramWithTheFileUnchanged) {
  const std::string original = directory_of_names({"-----renewed", "B", "C"});
  rig.disk.contents = original;
  rig.type(GetParam().keys_before_break);
  rig.keys.script.press_break();

  EXPECT_THROW(operations::move_entries(rig.context), trap::ProgramEnd);
  EXPECT_TRUE(same_directory(rig.file(), original));
  EXPECT_EQ(rig.disk.count(testing_support::DiskStep::Write), 0);
}

INSTANTIATE_TEST_SUITE_P(AtEitherQuestion, MoveBreak,
                         ::testing::Values(BreakCase{"at the first question", ""},
                                           BreakCase{"at the second question", "2\r"},
                                           BreakCase{"after an exchange", "2\r3\r1\r"}),
                         testing_support::NamedBy<&BreakCase::what>{});

// A write-back cut short would leave "Al" twice and "Bo" lost; the records it changed are
// given back their old bytes before the failure goes on.
TEST_F(MoveEntries, FailureHalfWayThroughTheWriteBackLeavesNoEntryLost) {
  const std::string original = directory_of_names({"Bo", "Al", "Cy"});
  rig.disk.contents = original;
  // The count starts at 1, so this is the first write of the run. The exchange of 1 and 2 is
  // complete in the table by then and exists only there.
  rig.disk.fail_at(testing_support::DiskStep::Write, 1, trap::FailureCode::DiskMediaError);

  EXPECT_THROW(run("1\r2\r0\r"), trap::Failure);
  EXPECT_EQ(image_in(rig.file(), 1), named("Bo"));
  EXPECT_EQ(image_in(rig.file(), 2), named("Al"));
  // The whole file is compared, trailing bytes included, as the write-back would have changed
  // those too.
  EXPECT_TRUE(same_directory(rig.file(), original));
}

}  // namespace
}  // namespace operations_test
