// The keyboard dialogue on the screen: prompts, the typed answer shown as it is edited, asking
// again, the error tone and the Break.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "output/output.h"
#include "support/fakes.h"
#include "trap/failure.h"

namespace console {
namespace {

using testing_support::ConsoleRig;

constexpr char kLeft = '\x1d';
constexpr char kEsc = '\x1b';
constexpr char kBackspace = '\b';
constexpr char kCtrlC = '\x03';
constexpr const char* kSelectionPrompt = "Enter Selection: ";
const std::vector<std::pair<int, int>> kErrorTone{{1000, 1}, {500, 1}};

std::string blanks(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}
std::string lefts(int count) {
  return std::string(static_cast<std::size_t>(count), kLeft);
}

class DialogueTest : public ::testing::Test {
 protected:
  DialogueTest() { rig.console.start_up(80); }

  std::int16_t select_at_menu(std::string_view keys) {
    rig.keys.type(keys);
    rig.screen().move_cursor(14, 21);
    return rig.console.read_number(kSelectionPrompt, false, true);
  }

  ConsoleRig rig;
};

TEST_F(DialogueTest, ThePromptAndTheAnswerStandWhereTheCursorWas) {
  EXPECT_EQ(select_at_menu("12\r"), 12);
  EXPECT_EQ(rig.row(14), blanks(20) + "Enter Selection: 12");
  EXPECT_EQ(rig.screen().cursor_row(), 15);
  EXPECT_EQ(rig.screen().cursor_column(), 1);
  EXPECT_TRUE(rig.keys.exhausted());
}

TEST_F(DialogueTest, ThePromptNeedsNoRoomOnTheLineAndTheQuestionMarkFollowsIt) {
  // Three columns are left: the prompt is not moved to the next line, it wraps like the answer.
  rig.screen().move_cursor(3, 78);
  rig.keys.type("Y, N\r");
  rig.keys.type("\"Y, N\"\r");
  EXPECT_EQ(rig.console.read_text("Sure", true, true), "Y, N");
  EXPECT_EQ(rig.row(3), blanks(77) + "Sur");
  EXPECT_EQ(rig.row(4), "e? Y, N");
  EXPECT_EQ(rig.row(5), "?Redo from start");
  EXPECT_EQ(rig.row(6), "Sure? \"Y, N\"");
}

// After a rejected answer the prompt comes back in column 1 of the next row.
TEST_F(DialogueTest, ARejectedSelectionIsAskedAgainAtTheStartOfTheNextRow) {
  EXPECT_EQ(select_at_menu("3,4\r2\r"), 2);
  EXPECT_EQ(rig.row(14), blanks(20) + "Enter Selection: 3,4");
  EXPECT_EQ(rig.row(15), "?Redo from start");
  EXPECT_EQ(rig.row(16), "Enter Selection: 2");
  EXPECT_EQ(rig.screen().cursor_row(), 17);
  EXPECT_EQ(rig.screen().cursor_column(), 1);
}

TEST_F(DialogueTest, OverflowComesBeforeTheRedo) {
  EXPECT_EQ(select_at_menu("40000\r-5\r"), -5);
  EXPECT_EQ(rig.row(15), "Overflow");
  EXPECT_EQ(rig.row(16), "?Redo from start");
  EXPECT_EQ(rig.row(17), "Enter Selection: -5");
}

// Without a line end after the answer the cursor stays where it stood when Enter was pressed,
// and the messages are written from there: after the typed text, or over the rest of it.
TEST_F(DialogueTest, WithoutALineEndTheRedoStandsAtTheCursor) {
  struct {
    std::string keys;
    std::vector<std::string> rows;
    int cursor_column;  // after the accepted answer
  } const cases[] = {
      {"12x\r7\r", {"Swap with 5 ? 12x?Redo from start", "? 7"}, 4},
      {"40000\r7\r", {"Swap with 5 ? 40000Overflow", "?Redo from start", "? 7"}, 4},
      // Enter with the cursor inside the answer: the messages cover what stands after it.
      {"abc" + lefts(2) + "\r7\r", {"Swap with 5 ? a?Redo from start", "? 7"}, 4},
      {"12x" + lefts(1) + "\r7\r", {"Swap with 5 ? 12?Redo from start", "? 7"}, 4},
      {"4000000" + lefts(2) + "\r7\r",
       {"Swap with 5 ? 40000Overflow", "?Redo from start", "? 7"},
       4},
      {"x\r78" + lefts(1) + "\r", {"Swap with 5 ? x?Redo from start", "? 78"}, 4},
      {"x\r78" + lefts(2) + "\r", {"Swap with 5 ? x?Redo from start", "? 78"}, 3},
  };
  for (const auto& c : cases) {
    ConsoleRig fresh;
    fresh.console.start_up(80);
    fresh.screen().move_cursor(18, 1);
    for (char ch : std::string_view("Swap with 5 "))
      fresh.screen().put(static_cast<std::uint8_t>(ch));
    fresh.keys.type(c.keys);
    const std::int16_t expected = c.rows.back() == "? 78" ? 78 : 7;
    EXPECT_EQ(fresh.console.read_number("", true, false), expected) << c.keys;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(fresh.row(18 + static_cast<int>(i)), c.rows[i]) << c.keys;
    }
    EXPECT_EQ(fresh.screen().cursor_row(), 18 + static_cast<int>(c.rows.size()) - 1) << c.keys;
    EXPECT_EQ(fresh.screen().cursor_column(), c.cursor_column) << c.keys;
  }
}

// What an earlier answer left on the screen stays until the new typing covers it.
TEST_F(DialogueTest, TypingCoversAnEarlierAnswerOnlyAsFarAsItReaches) {
  EXPECT_EQ(select_at_menu("123\r"), 123);
  EXPECT_EQ(select_at_menu("1\r"), 1);
  EXPECT_EQ(rig.row(14), blanks(20) + "Enter Selection: 123");
}

TEST_F(DialogueTest, EditingShowsOnTheScreenAtOnce) {
  // Backspace and Esc blank the cells they free; a Tab at column 38 goes to the tab stop at 41.
  EXPECT_EQ(select_at_menu("987\b\b\r"), 9);
  EXPECT_EQ(rig.row(14), blanks(20) + "Enter Selection: 9");
  EXPECT_EQ(select_at_menu(std::string("45678") + kEsc + "\t3\r"), 3);
  EXPECT_EQ(rig.row(14), blanks(20) + "Enter Selection:    3");
  // Insert mode moves the rest of the answer right on the screen too.
  EXPECT_EQ(select_at_menu(std::string("134") + kLeft + kLeft +
                           "\x12"
                           "2\r"),
            1234);
  EXPECT_EQ(rig.row(14), blanks(20) + "Enter Selection: 1234");
}

TEST_F(DialogueTest, ControlCodesTypedShowAsPictures) {
  rig.screen().move_cursor(5, 1);
  rig.keys.type("\x07\x0c\r");  // 12 is refused, 7 is a character key
  EXPECT_EQ(rig.console.read_text("", false, false), "\x07");
  EXPECT_EQ(rig.screen().cell(5, 1), 7);
  EXPECT_EQ(rig.speaker.tones, kErrorTone);  // the refused key's tone, no bell
}

TEST_F(DialogueTest, AnAnswerWrapsAfterColumn80) {
  rig.screen().move_cursor(10, 70);
  rig.keys.type("abcdefghijklmnopqrst\r");
  EXPECT_EQ(rig.console.read_text("", true, true), "abcdefghijklmnopqrst");
  EXPECT_EQ(rig.row(10), blanks(69) + "? abcdefghi");
  EXPECT_EQ(rig.row(11), "jklmnopqrst");
  EXPECT_EQ(rig.screen().cursor_row(), 12);
  EXPECT_EQ(rig.screen().cursor_column(), 1);
}

// Typing past column 80 of row 24 scrolls the screen; later edits find the answer where it
// has moved to.
TEST_F(DialogueTest, AnAnswerScrollsTheScreenAndIsEditedWhereItMovedTo) {
  rig.screen().move_cursor(1, 1);
  for (char ch : std::string_view("top")) rig.screen().put(static_cast<std::uint8_t>(ch));
  rig.screen().move_cursor(24, 70);
  rig.keys.type(std::string("abcdefghijklmnopqrst") + lefts(15) + "Z\r");
  EXPECT_EQ(rig.console.read_text("", true, false), "abcdeZghijklmnopqrst");
  EXPECT_EQ(rig.row(1), "");
  EXPECT_EQ(rig.row(23), blanks(69) + "? abcdeZghi");
  EXPECT_EQ(rig.row(24), "jklmnopqrst");
  EXPECT_EQ(rig.row(25), "");
  // The cursor stays after the Z, where Enter was pressed.
  EXPECT_EQ(rig.screen().cursor_row(), 23);
  EXPECT_EQ(rig.screen().cursor_column(), 78);
}

TEST_F(DialogueTest, EscAfterAScrollErasesTheAnswerWhereItNowStands) {
  rig.screen().move_cursor(24, 70);
  rig.keys.type(std::string("abcdefghijklmnopqrst") + kEsc + "ok\r");
  EXPECT_EQ(rig.console.read_text("", true, true), "ok");
  EXPECT_EQ(rig.row(23), blanks(69) + "? ok");
  EXPECT_EQ(rig.row(24), "");
  EXPECT_EQ(rig.screen().cursor_row(), 24);
  EXPECT_EQ(rig.screen().cursor_column(), 1);
}

TEST_F(DialogueTest, RedrawingTheLastCellOfTheBottomRowDoesNotScrollAgain) {
  for (int row = 1; row <= 24; ++row) {
    rig.screen().move_cursor(row, 1);
    rig.screen().put(static_cast<std::uint8_t>('A' + row - 1));
  }
  rig.screen().move_cursor(25, 71);
  std::string keys = "abcdefghij";  // the tenth character fills column 80 and scrolls once
  for (int i = 0; i < 25; ++i) keys += std::string(1, kBackspace) + "J";
  rig.keys.type(keys + "\r");
  EXPECT_EQ(rig.console.read_text("", false, false), "abcdefghiJ");
  EXPECT_EQ(rig.row(25), blanks(70) + "abcdefghiJ");
  // Rows 1-24 scrolled once, for the first writing of column 80, and never again.
  EXPECT_EQ(rig.row(1), "B");
  EXPECT_EQ(rig.row(23), "X");
  EXPECT_EQ(rig.screen().cursor_row(), 24);
  EXPECT_EQ(rig.screen().cursor_column(), 1);
}

// An answer from row 10, column 72 to row 11, column 11, Enter pressed with the cursor on its
// first or its second row: the line end goes to the row after the cursor's row.
TEST_F(DialogueTest, EnterInsideAWrappedAnswerEndsTheLineAfterTheCursorsRow) {
  struct {
    int lefts;
    int next_row;
  } const cases[] = {{15, 11}, {3, 12}, {0, 12}};
  for (const auto& c : cases) {
    ConsoleRig fresh;
    fresh.console.start_up(80);
    fresh.screen().move_cursor(10, 70);
    fresh.keys.type("abcdefghijklmnopqrst" + lefts(c.lefts) + "\r");
    EXPECT_EQ(fresh.console.read_text("", true, true), "abcdefghijklmnopqrst") << c.lefts;
    EXPECT_EQ(fresh.screen().cursor_row(), c.next_row) << c.lefts;
    EXPECT_EQ(fresh.screen().cursor_column(), 1) << c.lefts;
    EXPECT_EQ(fresh.row(11), "jklmnopqrst") << c.lefts;
  }
}

// Without a line end the messages run from the cursor on, over the rest of the answer and its
// second row; the prompt comes back below them.
TEST_F(DialogueTest, ARedoFromInsideAWrappedAnswerRunsOverItsSecondRow) {
  rig.screen().move_cursor(10, 70);
  rig.keys.type("abcdefghijklmnopqrst" + lefts(15) + "\r5\r");
  EXPECT_EQ(rig.console.read_number("", true, false), 5);
  EXPECT_EQ(rig.row(10), blanks(69) + "? abcde?Red");
  EXPECT_EQ(rig.row(11), "o from start");
  EXPECT_EQ(rig.row(12), "? 5");
}

TEST_F(DialogueTest, RefusedKeysSoundTheErrorToneAndChangeNothing) {
  rig.keys.type("5");
  rig.keys.press(KeyKind::Refused);  // Home, an arrow, a function key
  rig.keys.type("\r");
  EXPECT_EQ(select_at_menu(""), 5);
  EXPECT_EQ(rig.row(14), blanks(20) + "Enter Selection: 5");
  EXPECT_EQ(rig.speaker.tones, kErrorTone);
}

TEST_F(DialogueTest, The256thCharacterIsRefusedWithTheErrorTone) {
  rig.screen().move_cursor(1, 1);
  rig.keys.type(std::string(256, 'x') + "\r");
  EXPECT_EQ(rig.console.read_text("", false, true), std::string(255, 'x'));
  EXPECT_EQ(rig.speaker.tones, kErrorTone);
  // 255 characters: three full rows and 15 on the fourth.
  EXPECT_EQ(rig.row(4), std::string(15, 'x'));
  EXPECT_EQ(rig.row(5), "");
}

TEST_F(DialogueTest, AWakeupOnlyLooksAtTheBreakRequestAgain) {
  rig.keys.press(KeyKind::Wakeup);
  rig.keys.type("5\r");
  EXPECT_EQ(select_at_menu(""), 5);
  EXPECT_EQ(rig.keys.waits, 3);
  EXPECT_TRUE(rig.speaker.tones.empty());
}

// Ctrl+C typed, or a Break request raised during a wait or before it, ends the program with
// "*Break*" on the row after what was typed.
TEST_F(DialogueTest, CtrlCOrABreakRequestEndTheProgramAfterWhatWasTyped) {
  struct {
    const char* what;
    void (*script)(testing_support::ScriptedKeys&);
  } const cases[] = {
      {"ctrl+c",
       [](testing_support::ScriptedKeys& keys) { keys.type(std::string("12") + kCtrlC); }},
      {"ctrl+c inside",
       [](testing_support::ScriptedKeys& keys) {
         keys.type(std::string("12") + kLeft + kLeft + kCtrlC);
       }},
      {"break during a wait",
       [](testing_support::ScriptedKeys& keys) {
         keys.type("12");
         keys.press_break();
         keys.type("3\r");
       }},
  };
  for (const auto& c : cases) {
    ConsoleRig fresh;
    fresh.console.start_up(80);
    c.script(fresh.keys);
    fresh.screen().move_cursor(14, 21);
    EXPECT_THROW(fresh.console.read_number(kSelectionPrompt, false, true), trap::ProgramEnd)
        << c.what;
    EXPECT_EQ(fresh.row(14), blanks(20) + "Enter Selection: 12") << c.what;
    EXPECT_EQ(fresh.row(15), "*Break*") << c.what;
    EXPECT_FALSE(fresh.break_request.is_set()) << c.what;
    EXPECT_FALSE(fresh.screen().cursor_visible()) << c.what;
  }
}

TEST_F(DialogueTest, APendingBreakRequestIsActedUponBeforeAnyKeyIsTaken) {
  rig.keys.type("5\r");
  rig.break_request.set();
  EXPECT_THROW(select_at_menu(""), trap::ProgramEnd);
  EXPECT_EQ(rig.keys.waits, 0);
  EXPECT_EQ(rig.row(15), "*Break*");
}

// The Break's line end also goes from the cursor's row, so "*Break*" may stand over the rest
// of the answer.
TEST_F(DialogueTest, ABreakInsideAWrappedAnswerComesOnTheRowAfterTheCursor) {
  struct {
    int lefts;
    std::vector<std::string> rows;  // rows 11 and 12
  } const cases[] = {
      {15, {"*Break*qrst", ""}},
      {3, {"jklmnopqrst", "*Break*"}},
  };
  for (const auto& c : cases) {
    ConsoleRig fresh;
    fresh.console.start_up(80);
    fresh.screen().move_cursor(10, 70);
    fresh.keys.type("abcdefghijklmnopqrst" + lefts(c.lefts));
    fresh.keys.press_break();
    EXPECT_THROW(fresh.console.read_text("", true, true), trap::ProgramEnd) << c.lefts;
    EXPECT_EQ(fresh.row(10), blanks(69) + "? abcdefghi") << c.lefts;
    EXPECT_EQ(fresh.row(11), c.rows[0]) << c.lefts;
    EXPECT_EQ(fresh.row(12), c.rows[1]) << c.lefts;
  }
}

// The display is shown before every key wait, so it sees the cursor as the user does.
class CursorRecordingDisplay final : public Display {
 public:
  void show(const Screen& screen) override {
    shown.push_back({screen.cursor_visible(), screen.cursor_shape()});
  }
  std::vector<std::pair<bool, CursorShape>> shown;
};

TEST(DialogueCursorTest, VisibleWhileTypingAsAnUnderlineOrInInsertModeAHalfBlock) {
  CursorRecordingDisplay display;
  BreakRequest break_request;
  testing_support::ScriptedKeys keys{break_request};
  testing_support::RecordingSpeaker speaker;
  testing_support::FakePrinterPort printer;
  Console console{{display, keys, speaker, printer, break_request}};

  keys.type(
      "a\x12"
      "b\r");  // a, Ins, b, Enter
  EXPECT_EQ(console.read_text("", true, false), "ab");
  const std::vector<std::pair<bool, CursorShape>> expected{{true, CursorShape::Underline},
                                                           {true, CursorShape::Underline},
                                                           {true, CursorShape::HalfBlock},
                                                           {true, CursorShape::HalfBlock}};
  EXPECT_EQ(display.shown, expected);
  // Once the answer is taken the cursor is hidden with its underline shape, and so the work
  // that follows shows it (the next printer or disk call presents the screen).
  EXPECT_FALSE(console.screen().cursor_visible());
  EXPECT_EQ(console.screen().cursor_shape(), CursorShape::Underline);
  console.printer().start_up();
  printer.has_port = true;
  write_text(console.printer(), "x");
  EXPECT_EQ(display.shown.back(), std::make_pair(false, CursorShape::Underline));
}

}  // namespace
}  // namespace console
