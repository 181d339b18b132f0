// The editing keys of a typed answer, driven key by key without a screen.
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/case_names.h"

namespace console {
namespace {

// Keys written as bytes, as the keyboard sends them ("ab\x1d" is a, b, Left); two bytes that the
// keyboard never sends alone stand for the keys that have no byte of their own.
constexpr char kDel = '\x7f';
constexpr char kHome = '\x01';

// Delete and Refused carry byte 0 because these keys have no byte of their own. The cast keeps
// bytes above 127 from turning negative where char is signed.
Key key_of(char byte) {
  if (byte == kDel) return {KeyKind::Delete, 0};
  if (byte == kHome) return {KeyKind::Refused, 0};
  return key_from_byte(static_cast<std::uint8_t>(byte));
}

// The outcomes hold one entry per key in order, so back() belongs to the last key; refusals counts
// the Refused ones among them, and state is the editor's after the last key.
struct Typing {
  EditState state;
  int refusals = 0;
  std::vector<EditOutcome> outcomes;
};

// Presses the keys as the dialogue would for an answer that starts in `start_column` of an
// 80-column screen, so that a Tab sees the cursor's column.
Typing type(std::string_view keys, int start_column = 1) {
  LineEditor editor;
  Typing typing;
  for (char byte : keys) {
    // The column is worked out before the press and from the cursor, not the text's length,
    // because a Tab measures from where the cursor stands. From start column 1 with the cursor at
    // 2 it is (0 + 2) % 80 + 1 = 3; from start column 80 with the cursor at 1 it wraps to (79 + 1)
    // % 80 + 1 = 1.
    const int column =
        static_cast<int>((static_cast<std::size_t>(start_column) - 1 + editor.state().cursor) %
                         80) +
        1;
    // The loop goes on after Accepted or Break, so a script has to put Enter or Ctrl+C last for
    // outcomes.back() to be its result.
    const EditOutcome outcome = editor.press(key_of(byte), column);
    if (outcome == EditOutcome::Refused) ++typing.refusals;
    typing.outcomes.push_back(outcome);
  }
  typing.state = editor.state();
  return typing;
}

// The table fills these fields by position, so their order must match its rows; what also names
// the generated test through NamedBy.
struct EditCase {
  const char* what;
  std::string keys;
  int start_column;
  std::string text;
  std::size_t cursor;
  bool insert_mode;
  int refusals;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EditCase; without it a failing case would print as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.what;
}

constexpr const char* kLeft = "\x1d";
constexpr const char* kRight = "\x1c";
constexpr const char* kEnd = "\x0e";
constexpr const char* kCtrlEnd = "\x05";
constexpr const char* kIns = "\x12";
constexpr const char* kEsc = "\x1b";
constexpr const char* kBs = "\x08";
constexpr const char* kTab = "\t";

// Joining separate parts keeps a hex escape from swallowing the next letter: "\x12" and "a" in one
// literal would read as \x12a. The views may point to temporaries such as std::string(1, kDel),
// which live until the full expression with the call ends.
std::string keys(std::initializer_list<std::string_view> parts) {
  std::string all;
  for (std::string_view part : parts) all += part;
  return all;
}

class EditKeysTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditKeysTest, LeavesTheExpectedState) {
  const EditCase& c = GetParam();
  const Typing typing = type(c.keys, c.start_column);
  EXPECT_EQ(typing.state.text, c.text);
  EXPECT_EQ(typing.state.cursor, c.cursor);
  EXPECT_EQ(typing.state.insert_mode, c.insert_mode);
  EXPECT_EQ(typing.refusals, c.refusals);
}

// In "tab overwrites" nine Lefts from the end of ten letters put the cursor at 1, screen column 2.
// The Tab types 8 - (1 mod 8) = 7 blanks over b to h, leaving "a", the blanks and "ij" with the
// cursor at 8. In insert mode the same 7 blanks push the "b" of "ab" to the right instead.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditKeysTest,
    ::testing::Values(
        EditCase{"characters", "abc", 1, "abc", 3, false, 0},
        EditCase{"overwrite", keys({"abc", kLeft, kLeft, "X"}), 1, "aXc", 2, false, 0},
        EditCase{"overwrite past end", keys({"abc", kLeft, "XYZ"}), 1, "abXYZ", 5, false, 0},
        EditCase{"insert", keys({"abc", kLeft, kLeft, kIns, "XY"}), 1, "aXYbc", 3, true, 0},
        EditCase{"insert twice toggles", keys({kIns, kIns, "a"}), 1, "a", 1, false, 0},
        EditCase{"escape erases", keys({"abc", kLeft, kIns, kEsc}), 1, "", 0, false, 0},
        EditCase{"escape then typing", keys({"abc", kEsc, "d"}), 1, "d", 1, false, 0},
        EditCase{"backspace", keys({"abc", kBs}), 1, "ab", 2, false, 0},
        EditCase{"backspace inside", keys({"abc", kLeft, kLeft, kBs}), 1, "bc", 0, false, 0},
        EditCase{"backspace at first", keys({"abc", kLeft, kLeft, kLeft, kBs}), 1, "abc", 0, false,
                 0},
        EditCase{"backspace keeps insert", keys({"ab", kIns, kBs}), 1, "a", 1, true, 0},
        EditCase{"del", keys({"abc", kLeft, kLeft, std::string(1, kDel)}), 1, "ac", 1, false, 0},
        EditCase{"del at end", keys({"abc", std::string(1, kDel)}), 1, "abc", 3, false, 0},
        EditCase{"left stops at first", keys({"ab", kLeft, kLeft, kLeft, "X"}), 1, "Xb", 1, false,
                 0},
        EditCase{"right stops at end", keys({"ab", kLeft, kRight, kRight, "X"}), 1, "abX", 3, false,
                 0},
        EditCase{"end", keys({"abc", kLeft, kLeft, kEnd, "d"}), 1, "abcd", 4, false, 0},
        EditCase{"ctrl+end", keys({"abcdef", kLeft, kLeft, kLeft, kCtrlEnd}), 1, "abc", 3, false,
                 0},
        EditCase{"ctrl+end at first", keys({"abc", kLeft, kLeft, kLeft, kCtrlEnd}), 1, "", 0, false,
                 0},
        // Blanks up to the screen's next tab stop, at columns 1, 9, 17, ...: 8 - ((c - 1) mod 8)
        // blanks, c the cursor's screen column.
        EditCase{"tab at column 1", kTab, 1, std::string(8, ' '), 8, false, 0},
        EditCase{"tab at column 38", kTab, 38, "   ", 3, false, 0},
        EditCase{"tab at column 40", kTab, 40, " ", 1, false, 0},
        EditCase{"tab at column 41", kTab, 41, std::string(8, ' '), 8, false, 0},
        EditCase{"tab at column 80", kTab, 80, " ", 1, false, 0},
        EditCase{"tab after text", keys({"ab", kTab}), 1, "ab      ", 8, false, 0},
        EditCase{"two tabs", keys({"a", kTab, kTab}), 1, "a" + std::string(15, ' '), 16, false, 0},
        EditCase{"tab inserts", keys({"ab", kLeft, kIns, kTab}), 1, "a       b", 8, true, 0},
        EditCase{"tab overwrites",
                 keys({"abcdefghij", kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft,
                       kTab}),
                 1, "a       ij", 8, false, 0},
        EditCase{"refused key", keys({"ab", kIns, std::string(1, kHome)}), 1, "ab", 2, true, 1},
        EditCase{"refused control bytes", "\x0a\x0b\x0c\x06\x02", 1, "", 0, false, 5},
        EditCase{"control byte typed", "\x04\x1f", 1, "\x04\x1f", 2, false, 0}),
    testing_support::NamedBy<&EditCase::what>{});

// Which keys end insert mode.
TEST(EditKeysTest, InsertModeEndsOnlyOnTheNamedKeys) {
  struct {
    const char* what;
    std::string key;
    bool insert_after;
  } const cases[] = {
      {"enter", "\r", false},        {"escape", kEsc, false},
      {"ctrl+end", kCtrlEnd, false}, {"end", kEnd, false},
      {"left", kLeft, false},        {"right", kRight, false},
      {"ctrl+c", "\x03", false},     {"character", "x", true},
      {"backspace", kBs, true},      {"del", std::string(1, kDel), true},
      {"tab", kTab, true},           {"refused", std::string(1, kHome), true},
  };
  for (const auto& c : cases) {
    // Left comes before Ins because Left itself ends insert mode. It also puts the cursor between
    // a and b, so Left, Right, Del and Ctrl+End each have something to act on.
    const Typing typing = type(keys({"ab", kLeft, kIns, c.key}));
    EXPECT_EQ(typing.state.insert_mode, c.insert_after) << c.what;
  }
}

// Enter is pressed with the cursor at 1 and Ctrl+C with it at 2; neither cuts the text at the
// cursor.
TEST(EditKeysTest, EnterAcceptsAndCtrlCBreaksWhereverTheCursorStands) {
  Typing typing = type(keys({"abc", kLeft, kLeft, "\r"}));
  EXPECT_EQ(typing.outcomes.back(), EditOutcome::Accepted);
  EXPECT_EQ(typing.state.text, "abc");

  typing = type(keys({"abc", kLeft, "\x03"}));
  EXPECT_EQ(typing.outcomes.back(), EditOutcome::Break);
  EXPECT_EQ(typing.state.text, "abc");
}

// The answer holds at most 255 characters.
TEST(AnswerCapTest, The256thCharacterIsRefused) {
  const std::string full(kMaxAnswerLength, 'x');
  Typing typing = type(full + "y");
  EXPECT_EQ(typing.state.text, full);
  EXPECT_EQ(typing.refusals, 1);

  // Overwriting inside a full answer does not lengthen it.
  typing = type(keys({full, kLeft, "y"}));
  // Left moves the cursor from 255 to 254, so the y replaces the last x and the length stays at
  // 255.
  EXPECT_EQ(typing.state.text, std::string(254, 'x') + "y");
  EXPECT_EQ(typing.refusals, 0);

  // Inserting into it would.
  typing = type(keys({full, kLeft, kIns, "y"}));
  EXPECT_EQ(typing.state.text, full);
  EXPECT_EQ(typing.refusals, 1);
}

// The limit for a Tab is one lower than for a character: typing may fill position 255, but a Tab
// must end at 254 or less. It is refused as a whole, not shortened to the blanks that would fit.
TEST(AnswerCapTest, ATabReachingTheCapTypesNoBlankAtAll) {
  // At column 1 a Tab types 8 blanks: 246 + 8 = 254 is allowed, 247 + 8 = 255 is not.
  for (const auto& [before, allowed] : {std::pair{246, true}, std::pair{247, false}}) {
    // The editor is driven directly with column 1 fixed, so the Tab is worth 8 blanks. Through
    // type() the column after 246 characters would be 7, and the Tab only 2 blanks.
    LineEditor editor;
    for (int i = 0; i < before; ++i) editor.press(key_from_byte('x'), 1);
    const EditOutcome outcome = editor.press(key_from_byte('\t'), 1);
    EXPECT_EQ(outcome == EditOutcome::Refused, !allowed) << before;
    // The unsigned literals make both arms unsigned, so the comparison with size() does not mix
    // signed and unsigned.
    EXPECT_EQ(editor.state().text.size(), allowed ? before + 8u : before + 0u) << before;
  }
}

}  // namespace
}  // namespace console
