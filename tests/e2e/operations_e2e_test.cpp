// Moving and sorting entries through the real program in a pseudo-terminal: the grid and the
// questions as the terminal shows them, the directory file's bytes afterwards, and declines.
// The endings on a directory that was never initialised are in the table of endings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "directory_file.h"
#include "entry_images.h"
#include "menu_screen.h"
#include "pty_session.h"
#include "support/case_names.h"
#include "support/same_directory.h"

using testing_support::same_directory;

namespace e2e {
namespace {

constexpr std::string_view kFirstQuestion =
    "Enter number (1-60) of entry to be moved, or <C/R> to end ? ";
constexpr std::string_view kSecondQuestion =
    "Enter number (1-60) of entry to be swapped with entry ";
constexpr int kFirstQuestionRow = 16;
constexpr int kFirstAnswerColumn = 61;
constexpr std::string_view kSortQuestion = "Are you sure you want to sort KORVENT.DIR (Y/N)? ";
constexpr int kSortQuestionRow = 17;

const std::string kTrailing64 = "TRAILING-BYTES-OF-REC-64";
const std::string kAfterRecord64("bytes after record 64 \xFF\0!", 25);

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string two_digits(int number) {
  return (number < 10 ? " " : "") + std::to_string(number);
}

// An entry that holds only its name, the rest zero bytes, as the terminal program leaves some.
std::string name_only(const std::string& name) {
  return left_justified(name, kNameBytes) + std::string(kImageBytes - kNameBytes, '\0');
}

// Records 1 to 4 full of bytes that must survive, the marker in front.
std::string header_records() {
  std::string bytes(4 * kRecordBytes, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  bytes.replace(0, 10, "INITIALIII");
  return bytes;
}

// Every entry record gets trailing bytes of its own; record 64's are `kTrailing64`.
std::string trailing_for(int entry) {
  return entry == 60 ? kTrailing64
                     : std::string(kTrailingBytes, static_cast<char>('a' + entry % 26));
}

// A complete directory with bytes after record 64; slot n of `images` (1 to 60) is entry n.
std::string directory_of(const std::vector<std::string>& images) {
  std::string file = header_records();
  for (int entry = 1; entry <= 60; ++entry) {
    put_entry(file, entry, images[static_cast<std::size_t>(entry)], trailing_for(entry));
  }
  return file + kAfterRecord64;
}

// Slots 1 to 60 (slot 0 unused): the given entries, blank entries of bare dashes elsewhere.
std::vector<std::string> images_with(const std::map<int, std::string>& entries) {
  std::vector<std::string> images(61, name_only("-----"));
  for (const auto& [entry, image] : entries) images[static_cast<std::size_t>(entry)] = image;
  return images;
}

// What the move writes back for these slots: blank entries renewed from the 1200-baud template,
// every entry record with record 64's trailing bytes, everything else as it was.
std::string after_move(std::string original, const std::vector<std::string>& slots,
                       const std::string& trailing) {
  for (int entry = 1; entry <= 60; ++entry) {
    const std::string& image = slots[static_cast<std::size_t>(entry)];
    put_entry(original, entry, image.compare(0, 5, "-----") == 0 ? kBlank1200 : image, trailing);
  }
  return original;
}

// ---------------------------------------------------------------------------------------------
// Move

// Grid line r as the terminal shows it: entries r, r + 15, r + 30, r + 45, each its number and
// the first 16 characters of its image.
std::string grid_line(const std::vector<std::string>& slots, int line) {
  std::string text;
  for (int column = 0; column < 4; ++column) {
    const int entry = line + 15 * column;
    if (column > 0) text += ' ';
    text += two_digits(entry) + ' ' + slots[static_cast<std::size_t>(entry)].substr(0, 16);
  }
  return trimmed(text);
}

::testing::AssertionResult shows_grid(PtySession& session, const std::vector<std::string>& slots) {
  for (int line = 1; line <= 15; ++line) {
    if (session.row(line) != grid_line(slots, line)) {
      return ::testing::AssertionFailure()
             << "grid line " << line << " is\n  \"" << session.row(line) << "\"\nexpected\n  \""
             << grid_line(slots, line) << "\"\n"
             << session.screen_dump();
    }
  }
  return ::testing::AssertionSuccess();
}

// The first question stands alone on row 16 below a fresh grid, waiting for its answer.
bool asks_first_question(PtySession& session) {
  return session.row(kFirstQuestionRow) == trimmed(std::string(kFirstQuestion)) &&
         session.row(kFirstQuestionRow + 1).empty() && session.cursor().row == kFirstQuestionRow &&
         session.cursor().column == kFirstAnswerColumn;
}

::testing::AssertionResult wait_for_first_question(PtySession& session) {
  if (session.wait_for([&] { return asks_first_question(session); })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no first question\n" << session.screen_dump();
}

// Types a first number and, when given, a second one, each seen echoed before its Enter.
void answer(PtySession& session, const std::string& first, const std::string& second = "") {
  session.send(first);
  ASSERT_TRUE(session.wait_for_text(kFirstQuestionRow, kFirstAnswerColumn, first))
      << session.screen_dump();
  session.send(keys::kEnter);
  if (second.empty()) return;
  const int second_column = static_cast<int>(kSecondQuestion.size()) + 6;  // " N " and "? "
  ASSERT_TRUE(
      session.wait_for_cursor(kFirstQuestionRow + 1, second_column + (first.size() > 1 ? 1 : 0)))
      << session.screen_dump();
  session.send(second);
  ASSERT_TRUE(session.wait_for_text(kFirstQuestionRow + 1,
                                    second_column + (first.size() > 1 ? 1 : 0), second))
      << session.screen_dump();
  session.send(keys::kEnter);
}

// Enter on an empty line writes the directory back; the menu then comes back without its title.
void end_move_and_program(PtySession& session) {
  session.send(keys::kEnter);
  ASSERT_TRUE(wait_for_selection_prompt(session));
  EXPECT_EQ(session.row(2), "") << "title line drawn again\n" << session.screen_dump();
  EXPECT_EQ(session.row(7),
            std::string(20, ' ') + "<1> To move (swap) directory entries within directory");
  session.send("0\r");
  ASSERT_TRUE(ended_cleanly(session));
}

std::vector<std::string> move_fixture_slots() {
  return images_with({
      {1, image_of({"Alpha Mail Service", "9,1-800-555-0100", 16, "2400", "N81YN", 0,
                    "26-character field of one", "", 0})},
      {2, image_of({"Bravo", "555-0199", 8, "9600", "E71NN", 3, "", "^M", 2})},
      {3, image_of({"-----Old Modem", "555-0003", 8, "300", "N81NN", 0, "", "", 0})},
      {4, image_of({"----Four", "555-0004", 8, "1200", "N81NN", 0, "", "", 0})},
      {17, image_of({"Quebec", "555-0017", 8, "2400", "N81NN", 0, "", "", 0})},
      {60, image_of({"Zebra BBS", "555-0160", 8, "19200", "N81NN", 0, "", "", 0})},
  });
}

TEST(MoveEndToEnd, SwapsOneWithSixtyAndWritesTheWholeDirectoryBack) {
  PtySession session;
  const std::filesystem::path file = session.directory() / "KORVENT.DIR";
  std::vector<std::string> slots = move_fixture_slots();
  const std::string original = directory_of(slots);
  write_file(file, original);
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send("1\r");

  ASSERT_TRUE(wait_for_first_question(session));
  EXPECT_TRUE(shows_grid(session, slots));
  EXPECT_EQ(session.row(1).substr(0, 19), " 1 Alpha Mail Servi");  // the name cut to 16
  EXPECT_EQ(session.text(1, 20, 3), " 16");
  EXPECT_EQ(session.text(2, 21, 19), "17 Quebec          ");
  EXPECT_EQ(session.text(15, 59, 21), "  60 Zebra BBS       ");

  ASSERT_NO_FATAL_FAILURE(answer(session, "1"));
  ASSERT_TRUE(
      session.wait_for_text(kFirstQuestionRow + 1, 1, std::string(kSecondQuestion) + " 1 ? "))
      << session.screen_dump();
  EXPECT_EQ(session.cursor().column, 60);
  session.send("60");
  ASSERT_TRUE(session.wait_for_text(kFirstQuestionRow + 1, 60, "60")) << session.screen_dump();
  session.send(keys::kEnter);

  std::swap(slots[1], slots[60]);
  ASSERT_TRUE(session.wait_for([&] {
    return asks_first_question(session) && session.row(1) == grid_line(slots, 1);
  })) << session.screen_dump();
  EXPECT_TRUE(shows_grid(session, slots));
  EXPECT_EQ(session.text(1, 1, 19), " 1 Zebra BBS       ");
  EXPECT_EQ(session.text(15, 61, 19), "60 Alpha Mail Servi");
  ASSERT_NO_FATAL_FAILURE(end_move_and_program(session));

  const std::string written = read_file(file);
  EXPECT_TRUE(same_directory(written, after_move(original, slots, kTrailing64)));
  // The same, spelled out for the kinds of entry in the fixture.
  ASSERT_EQ(written.size(), kDirectoryBytes + kAfterRecord64.size());
  EXPECT_EQ(written.substr(0, 4 * kRecordBytes), original.substr(0, 4 * kRecordBytes));
  EXPECT_EQ(entry_image(written, 1), move_fixture_slots()[60]);
  EXPECT_EQ(entry_image(written, 60), move_fixture_slots()[1]);
  EXPECT_EQ(entry_image(written, 3), kBlank1200);               // five dashes and more: renewed
  EXPECT_EQ(entry_image(written, 4), move_fixture_slots()[4]);  // four dashes: kept
  EXPECT_EQ(entry_image(written, 5), kBlank1200);
  for (int entry = 1; entry <= 60; ++entry) {
    EXPECT_EQ(trailing_of(written, entry + 4), kTrailing64) << "entry " << entry;
  }
  EXPECT_EQ(written.substr(kDirectoryBytes), kAfterRecord64);
}

// The partner question has no line end after its answer: Enter with the cursor inside the
// answer leaves the cursor there, and "?Redo from start" is written from it, over the rest.
TEST(MoveEndToEnd, TheRedoStandsAtTheCursorWhereEnterWasPressed) {
  PtySession session;
  write_file(session.directory() / "KORVENT.DIR", directory_of(move_fixture_slots()));
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send("1\r");
  ASSERT_TRUE(wait_for_first_question(session));
  ASSERT_NO_FATAL_FAILURE(answer(session, "1"));
  ASSERT_TRUE(session.wait_for_cursor(kFirstQuestionRow + 1, 60)) << session.screen_dump();
  session.send("abc");
  ASSERT_TRUE(session.wait_for_text(kFirstQuestionRow + 1, 60, "abc")) << session.screen_dump();
  session.send(std::string(keys::kLeft) + std::string(keys::kLeft) + std::string(keys::kEnter));
  ASSERT_TRUE(session.wait_for_text(kFirstQuestionRow + 2, 1, "? ")) << session.screen_dump();
  EXPECT_EQ(session.row(kFirstQuestionRow + 1),
            std::string(kSecondQuestion) + " 1 ? a?Redo from start");
  EXPECT_TRUE(session.wait_for_cursor(kFirstQuestionRow + 2, 3)) << session.screen_dump();
  session.send("1\r");
  ASSERT_TRUE(wait_for_first_question(session));
  ASSERT_NO_FATAL_FAILURE(end_move_and_program(session));
}

// Numbers outside 1 to 60 never reach the table: a first one is ignored at once (no second
// question), a pair with a second one outside (0 included) is ignored; the grid comes back.
TEST(MoveEndToEnd, NumbersOutsideTheEntriesAreIgnoredWithTheGridDrawnAgain) {
  struct Pair {
    std::string first;
    std::string second;  // empty: no second question expected
  };
  const Pair pairs[] = {{"99", ""}, {"-3", ""}, {"61", ""}, {"5", "61"}, {"5", "0"}, {"60", "-1"}};

  PtySession session;
  const std::filesystem::path file = session.directory() / "KORVENT.DIR";
  const std::vector<std::string> slots = move_fixture_slots();
  const std::string original = directory_of(slots);
  write_file(file, original);
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send("1\r");
  ASSERT_TRUE(wait_for_first_question(session));

  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.first + " / " + pair.second);
    ASSERT_NO_FATAL_FAILURE(answer(session, pair.first, pair.second));
    ASSERT_TRUE(wait_for_first_question(session));
    EXPECT_TRUE(shows_grid(session, slots));
  }
  ASSERT_NO_FATAL_FAILURE(end_move_and_program(session));
  EXPECT_TRUE(same_directory(read_file(file), after_move(original, slots, kTrailing64)));
}

// A file of six and a part records: the missing entries load as zero bytes, are no blank
// entries, and are written back as they are, so the file grows to 64 records.
TEST(MoveEndToEnd, ShortFileGrowsToSixtyFourRecords) {
  const std::string charlie = image_of({"Charlie", "555-0300", 8, "2400", "N81NN", 0, "", "", 0});
  std::string original = header_records();
  put_entry(original, 1, charlie, std::string(kTrailingBytes, 'c'));
  put_entry(original, 2, name_only("-----"), std::string(kTrailingBytes, 'd'));
  original += image_of({"Delta", "555-0400", 8, "1200", "N81NN", 0, "", "", 0}).substr(0, 40);

  PtySession session;
  const std::filesystem::path file = session.directory() / "KORVENT.DIR";
  write_file(file, original);
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send("1\r");
  ASSERT_TRUE(wait_for_first_question(session));
  EXPECT_EQ(session.text(1, 1, 10), " 1 Charlie");
  ASSERT_NO_FATAL_FAILURE(end_move_and_program(session));

  const std::string written = read_file(file);
  std::string expected = header_records();
  const std::string zero_trailing(kTrailingBytes, '\0');
  put_entry(expected, 1, charlie, zero_trailing);  // record 64 lay beyond the end
  put_entry(expected, 2, kBlank1200, zero_trailing);
  put_entry(expected, 3, original.substr(entry_offset(3)) + std::string(64, '\0'), zero_trailing);
  expected.resize(kDirectoryBytes, '\0');
  EXPECT_TRUE(same_directory(written, expected));
}

// ---------------------------------------------------------------------------------------------
// Sort

bool by_unsigned_bytes(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

// Passes of the exchange sort: one more than the largest number of greater entries that stand
// before any one entry, since each pass moves such an entry one place towards the front.
int sort_passes(const std::vector<std::string>& entries) {
  int most_greater_before = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    int greater_before = 0;
    for (std::size_t j = 0; j < i; ++j) {
      if (by_unsigned_bytes(entries[i], entries[j])) ++greater_before;
    }
    most_greater_before = std::max(most_greater_before, greater_before);
  }
  return most_greater_before + 1;
}

std::vector<std::string> sort_fixture_slots() {
  return images_with({
      {1, image_of({"Zulu", "555-0001", 8, "2400", "N81NN", 0, "", "", 0})},
      {3, image_of({"mike", "555-0003", 8, "2400", "N81NN", 0, "", "", 0})},
      {4, image_of({"Mike", "555-0004", 8, "2400", "N81NN", 0, "", "", 0})},
      {5, image_of({"----Four", "555-0005", 8, "2400", "N81NN", 0, "", "", 0})},
      {6, image_of({"Alpha", "555-0002", 8, "2400", "N81NN", 0, "", "", 0})},
      {7, image_of({"\216ber",  // code 142 in octal: a hex escape would swallow the "be"
                    "555-0007", 8, "2400", "N81NN", 0, "", "", 0})},
      {8, image_of({"Alpha", "555-0001", 8, "1200", "E71NN", 0, "", "", 0})},
      {9, image_of({"-----Old Modem", "555-0009", 8, "300", "N81NN", 0, "", "", 0})},
      {12, kBlank1200},
  });
}

void answer_sort_question(PtySession& session, const std::string& reply) {
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send("3\r");
  ASSERT_TRUE(session.wait_for_text(kSortQuestionRow, 1, kSortQuestion)) << session.screen_dump();
  ASSERT_TRUE(session.wait_for_cursor(kSortQuestionRow, 50)) << session.screen_dump();
  EXPECT_EQ(session.row(15), "");
  EXPECT_EQ(session.row(16), "");
  session.send(reply);
  session.send(keys::kEnter);
}

TEST(SortEndToEnd, ConfirmedSortWritesEntriesInByteOrderThenThe300BaudBlanks) {
  PtySession session;
  const std::filesystem::path file = session.directory() / "KORVENT.DIR";
  const std::vector<std::string> slots = sort_fixture_slots();
  const std::string original = directory_of(slots);
  write_file(file, original);

  std::vector<std::string> entries;
  for (int entry = 1; entry <= 60; ++entry) {
    const std::string& image = slots[static_cast<std::size_t>(entry)];
    if (image.compare(0, 5, "-----") != 0) entries.push_back(image);
  }
  const std::string progress = "Sorting KORVENT.DIR" +
                               std::string(static_cast<std::size_t>(sort_passes(entries)), '.') +
                               " done !";

  ASSERT_NO_FATAL_FAILURE(answer_sort_question(session, "y"));
  ASSERT_TRUE(session.wait_for_text(19, 1, progress)) << session.screen_dump();
  ASSERT_TRUE(wait_for_selection_prompt(session));
  EXPECT_EQ(session.row(kSortQuestionRow), trimmed(std::string(kSortQuestion)) + " y");
  EXPECT_EQ(session.row(18), "");
  EXPECT_EQ(session.row(19), progress);
  EXPECT_EQ(session.row(20), "");
  EXPECT_GE(session.bells(), 1);
  session.send("0\r");
  ASSERT_TRUE(ended_cleanly(session));

  std::sort(entries.begin(), entries.end(), by_unsigned_bytes);
  std::string expected = original;
  for (int entry = 1; entry <= 60; ++entry) {
    const std::size_t index = static_cast<std::size_t>(entry - 1);
    put_entry(expected, entry, index < entries.size() ? entries[index] : kBlank300, kTrailing64);
  }
  const std::string written = read_file(file);
  EXPECT_TRUE(same_directory(written, expected));
  // The order, spelled out: dashes, capitals before small letters, the phone field as the
  // tie-break, codes above 127 last.
  const char* const order[] = {"----Four", "Alpha   ", "Alpha   ", "Mike",
                               "Zulu",     "mike",     "\216ber"};
  for (int entry = 1; entry <= 7; ++entry) {
    const std::string name = order[entry - 1];
    EXPECT_EQ(entry_name(written, entry).substr(0, name.size()), name) << "entry " << entry;
  }
  EXPECT_EQ(entry_image(written, 2).substr(24, 36), right_justified("555-0001", 36));
  EXPECT_EQ(entry_image(written, 8), kBlank300);
}

class SortDeclined : public ::testing::TestWithParam<const char*> {};

TEST_P(SortDeclined, LeavesTheFileByteIdentical) {
  PtySession session;
  const std::filesystem::path file = session.directory() / "KORVENT.DIR";
  const std::string original = directory_of(sort_fixture_slots());
  write_file(file, original);

  ASSERT_NO_FATAL_FAILURE(answer_sort_question(session, GetParam()));
  ASSERT_TRUE(session.wait_for_text(18, 1, "KORVENT.DIR not sorted")) << session.screen_dump();
  ASSERT_TRUE(wait_for_selection_prompt(session));
  EXPECT_EQ(session.row(18), "KORVENT.DIR not sorted");
  EXPECT_EQ(session.row(19), "");
  session.send("0\r");
  ASSERT_TRUE(ended_cleanly(session));
  EXPECT_TRUE(same_directory(read_file(file), original));
}

INSTANTIATE_TEST_SUITE_P(Answers, SortDeclined, ::testing::Values("n", "yes", "N"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           return testing_support::spelt_out(param_info.param);
                         });

// ---------------------------------------------------------------------------------------------
// A directory that was never initialised

}  // namespace
}  // namespace e2e
