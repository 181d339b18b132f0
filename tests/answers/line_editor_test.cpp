// The editing keys of a typed answer, driven key by key without a screen.
#include "answers/line_editor.h"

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
// Plays a key the editor refuses. key_of catches this byte before the conversion, so it cannot
// also be used in a row as a typed control byte.
constexpr char kHome = '\x01';

Key key_of(char byte) {
  if (byte == kDel) return {KeyKind::Delete, 0};
  if (byte == kHome) return {KeyKind::Refused, 0};
  return key_from_byte(static_cast<std::uint8_t>(byte));
}

// What a run of keys leaves behind: the state after the last key, one outcome per key in the order
// pressed, and how many of those were Refused.
struct Typing {
  EditState state;
  int refusals = 0;
  std::vector<EditOutcome> outcomes;
};

// Presses the keys as the dialogue would for an answer that starts in `start_column` of an
// 80-column screen, so that a Tab sees the cursor's column.
Typing type(std::string_view keys, int start_column = 1) {
  // A new editor for each run, so no text or insert mode carries over from an earlier one.
  LineEditor editor;
  Typing typing;
  for (char byte : keys) {
    // Worked out again before each key, since the key before may have moved the cursor. Columns
    // count from 1 and wrap after 80: start 38 with cursor 0 gives 37 % 80 + 1 = 38, and start 80
    // with cursor 1 gives 80 % 80 + 1 = 1. A start_column below 1 would wrap in the unsigned
    // subtraction.
    const int column =
        static_cast<int>((static_cast<std::size_t>(start_column) - 1 + editor.state().cursor) %
                         80) +
        1;
    const EditOutcome outcome = editor.press(key_of(byte), column);
    // A refused key does not end the run; the keys after it are still pressed.
    if (outcome == EditOutcome::Refused) ++typing.refusals;
    typing.outcomes.push_back(outcome);
  }
  typing.state = editor.state();
  return typing;
}

// The rows name their members, and designated initialisers must follow the order of declaration
// here. Members a row leaves out keep their defaults and are still checked: a row that does not
// mention refusals demands that there were none.
struct EditCase {
  const char* what;
  std::string keys;
  int start_column = 1;  // where the answer starts on the screen
  std::string text;
  // Counted from 0 as an offset into the text; a cursor equal to the text's length stands behind
  // the last character.
  std::size_t cursor;
  bool insert_mode = false;
  int refusals = 0;
};

// Prints the label rather than the keys, which contain control bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.what;
}

// These are strings, so that they can be pieces for keys(); kDel and kHome are single chars and
// have to be wrapped as std::string(1, kDel).
constexpr const char* kLeft = "\x1d";
constexpr const char* kRight = "\x1c";
constexpr const char* kEnd = "\x0e";
constexpr const char* kCtrlEnd = "\x05";
constexpr const char* kIns = "\x12";
constexpr const char* kEsc = "\x1b";
constexpr const char* kBs = "\x08";
constexpr const char* kTab = "\t";

// Joins the pieces at run time because a hex escape in a literal swallows the hex digits after it:
// "\x1d" followed directly by "abc" in one literal would be read as a single, too large escape.
// The views may point into temporaries, which live until the call ends, and the result is a copy.
std::string keys(std::initializer_list<std::string_view> parts) {
  std::string all;
  for (std::string_view part : parts) all += part;
  return all;
}

// Used by the table rows only. The plain tests below share the name but not the fixture; the rows
// run under "Keys/EditKeysTest".
class EditKeysTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditKeysTest, LeavesTheExpectedState) {
  const EditCase& c = GetParam();
  const Typing typing = type(c.keys, c.start_column);
  EXPECT_EQ(typing.state.text, c.text);
  EXPECT_EQ(typing.state.cursor, c.cursor);
  EXPECT_EQ(typing.state.insert_mode, c.insert_mode);
  // Checked apart from the state, since a refused key leaves text and cursor as they were and
  // would otherwise look like a key with no effect, such as Del at the end, which is not a
  // refusal.
  EXPECT_EQ(typing.refusals, c.refusals);
}

// In "overwrite", two Lefts take the cursor from 3 to 1, X replaces b and the cursor ends at 2. In
// "tab overwrites", nine Lefts take it from 10 to 1, which is column 2, so the Tab types 8 - 1 = 7
// blanks over b to h and leaves "ij" behind them. Moving or deleting past either end does nothing
// and counts no refusal.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditKeysTest,
    ::testing::Values(
        EditCase{.what = "characters", .keys = "abc", .text = "abc", .cursor = 3},
        EditCase{.what = "overwrite",
                 .keys = keys({"abc", kLeft, kLeft, "X"}),
                 .text = "aXc",
                 .cursor = 2},
        EditCase{.what = "overwrite past end",
                 .keys = keys({"abc", kLeft, "XYZ"}),
                 .text = "abXYZ",
                 .cursor = 5},
        EditCase{.what = "insert",
                 .keys = keys({"abc", kLeft, kLeft, kIns, "XY"}),
                 .text = "aXYbc",
                 .cursor = 3,
                 .insert_mode = true},
        EditCase{.what = "insert twice toggles",
                 .keys = keys({kIns, kIns, "a"}),
                 .text = "a",
                 .cursor = 1},
        EditCase{.what = "escape erases",
                 .keys = keys({"abc", kLeft, kIns, kEsc}),
                 .text = "",
                 .cursor = 0},
        EditCase{.what = "escape then typing",
                 .keys = keys({"abc", kEsc, "d"}),
                 .text = "d",
                 .cursor = 1},
        EditCase{.what = "backspace", .keys = keys({"abc", kBs}), .text = "ab", .cursor = 2},
        EditCase{.what = "backspace inside",
                 .keys = keys({"abc", kLeft, kLeft, kBs}),
                 .text = "bc",
                 .cursor = 0},
        EditCase{.what = "backspace at first",
                 .keys = keys({"abc", kLeft, kLeft, kLeft, kBs}),
                 .text = "abc",
                 .cursor = 0},
        EditCase{.what = "backspace keeps insert",
                 .keys = keys({"ab", kIns, kBs}),
                 .text = "a",
                 .cursor = 1,
                 .insert_mode = true},
        EditCase{.what = "del",
                 .keys = keys({"abc", kLeft, kLeft, std::string(1, kDel)}),
                 .text = "ac",
                 .cursor = 1},
        EditCase{.what = "del at end",
                 .keys = keys({"abc", std::string(1, kDel)}),
                 .text = "abc",
                 .cursor = 3},
        EditCase{.what = "left stops at first",
                 .keys = keys({"ab", kLeft, kLeft, kLeft, "X"}),
                 .text = "Xb",
                 .cursor = 1},
        EditCase{.what = "right stops at end",
                 .keys = keys({"ab", kLeft, kRight, kRight, "X"}),
                 .text = "abX",
                 .cursor = 3},
        EditCase{.what = "end",
                 .keys = keys({"abc", kLeft, kLeft, kEnd, "d"}),
                 .text = "abcd",
                 .cursor = 4},
        EditCase{.what = "ctrl+end",
                 .keys = keys({"abcdef", kLeft, kLeft, kLeft, kCtrlEnd}),
                 .text = "abc",
                 .cursor = 3},
        EditCase{.what = "ctrl+end at first",
                 .keys = keys({"abc", kLeft, kLeft, kLeft, kCtrlEnd}),
                 .text = "",
                 .cursor = 0},
        // Blanks up to the screen's next tab stop, at columns 1, 9, 17, ...: 8 - ((c - 1) mod 8)
        // blanks, c the cursor's screen column.
        EditCase{.what = "tab at column 1", .keys = kTab, .text = std::string(8, ' '), .cursor = 8},
        EditCase{.what = "tab at column 38",
                 .keys = kTab,
                 .start_column = 38,
                 .text = "   ",
                 .cursor = 3},
        EditCase{
            .what = "tab at column 40", .keys = kTab, .start_column = 40, .text = " ", .cursor = 1},
        EditCase{.what = "tab at column 41",
                 .keys = kTab,
                 .start_column = 41,
                 .text = std::string(8, ' '),
                 .cursor = 8},
        EditCase{
            .what = "tab at column 80", .keys = kTab, .start_column = 80, .text = " ", .cursor = 1},
        EditCase{
            .what = "tab after text", .keys = keys({"ab", kTab}), .text = "ab      ", .cursor = 8},
        EditCase{.what = "two tabs",
                 .keys = keys({"a", kTab, kTab}),
                 .text = "a" + std::string(15, ' '),
                 .cursor = 16},
        EditCase{.what = "tab inserts",
                 .keys = keys({"ab", kLeft, kIns, kTab}),
                 .text = "a       b",
                 .cursor = 8,
                 .insert_mode = true},
        EditCase{.what = "tab overwrites",
                 .keys = keys({"abcdefghij", kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft,
                               kLeft, kTab}),
                 .text = "a       ij",
                 .cursor = 8},
        EditCase{.what = "refused key",
                 .keys = keys({"ab", kIns, std::string(1, kHome)}),
                 .text = "ab",
                 .cursor = 2,
                 .insert_mode = true,
                 .refusals = 1},
        EditCase{.what = "refused control bytes",
                 .keys = "\x0a\x0b\x0c\x06\x02",
                 .text = "",
                 .cursor = 0,
                 .refusals = 5},
        EditCase{
            .what = "control byte typed", .keys = "\x04\x1f", .text = "\x04\x1f", .cursor = 2}),
    testing_support::NamedBy<&EditCase::what>{});

// Which keys end insert mode.
TEST(EditKeysTest, InsertModeEndsOnlyOnTheNamedKeys) {
  // Enter and Ctrl+C are listed too: they finish the answer, yet the mode must be off in the state
  // they leave.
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
    // Ins has to come after Left, because Left itself ends insert mode. The key under test thus
    // meets "ab" with the cursor at 1 and the mode on.
    const Typing typing = type(keys({"ab", kLeft, kIns, c.key}));
    // The label is added because all the keys share this one test, and a bare failure would not
    // tell which of them it was.
    EXPECT_EQ(typing.state.insert_mode, c.insert_after) << c.what;
  }
}

TEST(EditKeysTest, EnterAcceptsAndCtrlCBreaksWhereverTheCursorStands) {
  // The cursor stands at 1 when Enter comes, and the answer is still the whole "abc", not the part
  // before the cursor.
  Typing typing = type(keys({"abc", kLeft, kLeft, "\r"}));
  EXPECT_EQ(typing.outcomes.back(), EditOutcome::Accepted);
  EXPECT_EQ(typing.state.text, "abc");

  typing = type(keys({"abc", kLeft, "\x03"}));
  EXPECT_EQ(typing.outcomes.back(), EditOutcome::Break);
  // A Break does not clear the text; what was typed stays in the state.
  EXPECT_EQ(typing.state.text, "abc");
}

// The answer holds at most 255 characters.
TEST(AnswerCapTest, The256thCharacterIsRefused) {
  const std::string full(kMaxAnswerLength, 'x');
  Typing typing = type(full + "y");
  // The refused character leaves the text as it was instead of pushing out another.
  EXPECT_EQ(typing.state.text, full);
  EXPECT_EQ(typing.refusals, 1);

  // Overwriting inside a full answer does not lengthen it.
  typing = type(keys({full, kLeft, "y"}));
  // Left moves the cursor from 255 to 254, so y replaces the last x and the length stays 255.
  EXPECT_EQ(typing.state.text, std::string(254, 'x') + "y");
  EXPECT_EQ(typing.refusals, 0);

  // Inserting into it would.
  typing = type(keys({full, kLeft, kIns, "y"}));
  // With the same cursor but insert mode on, y would make 256 characters, so it is refused and
  // nothing shifts.
  EXPECT_EQ(typing.state.text, full);
  EXPECT_EQ(typing.refusals, 1);
}

// The limit is one stricter for a Tab than for a character: the 255th character can be typed
// singly, but a Tab that would bring the length to 255 is refused. It is refused whole, not cut
// down to the blanks that fit.
TEST(AnswerCapTest, ATabReachingTheCapTypesNoBlankAtAll) {
  // At column 1 a Tab types 8 blanks: 246 + 8 = 254 is allowed, 247 + 8 = 255 is not.
  for (const auto& [before, allowed] : {std::pair{246, true}, std::pair{247, false}}) {
    LineEditor editor;
    // The column is passed as 1 throughout instead of following the cursor as type() does. After
    // 246 characters the real column would be 7, where a Tab types only 2 blanks and would not
    // come near the limit.
    for (int i = 0; i < before; ++i) editor.press(key_from_byte('x'), 1);
    const EditOutcome outcome = editor.press(key_from_byte('\t'), 1);
    EXPECT_EQ(outcome == EditOutcome::Refused, !allowed) << before;
    // Expects 254 characters after the allowed Tab and an unchanged 247 after the refused one. The
    // unsigned suffixes keep the comparison with size() free of mixed signs.
    EXPECT_EQ(editor.state().text.size(), allowed ? before + 8u : before + 0u) << before;
  }
}

}  // namespace
}  // namespace console
