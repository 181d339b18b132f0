// The main menu through the real program in a pseudo-terminal: its picture cell by cell, a
// rejected answer, the Break, and the end by choice 0.
#include <gtest/gtest.h>

#include <string>

#include "menu_screen.h"
#include "pty_session.h"

namespace e2e {
namespace {

TEST(MenuEndToEnd, FirstMenuStandsCellByCellWithTheCursorAfterThePrompt) {
  PtySession session;
  ASSERT_TRUE(wait_for_selection_prompt(session));
  for (const PlacedText& line : kFirstMenu) {
    const std::string expected = std::string(line.column - 1, ' ') + std::string(line.text);
    EXPECT_EQ(session.row(line.row),
              line.row == kPromptRow ? expected.substr(0, expected.size() - 1)  // trailing blank
                                     : expected)
        << "row " << line.row;
  }
  for (int row : {1, 3, 4, 6, 8, 10, 12, 13, 15, 20, 24, 25}) {
    EXPECT_EQ(session.row(row), "") << "row " << row;
  }
  const Cursor cursor = session.cursor();
  EXPECT_EQ(cursor.row, kPromptRow);
  EXPECT_EQ(cursor.column, kAnswerColumn);
  EXPECT_TRUE(cursor.visible);
  const CellColours colours = session.colours(5, 21);
  EXPECT_EQ(colours.foreground, 7);  // light grey
  EXPECT_EQ(colours.background, 0);  // black
}

TEST(MenuEndToEnd, RejectedAnswerIsAskedAgainAtTheStartOfTheNextRow) {
  PtySession session;
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send("1x");
  ASSERT_TRUE(session.wait_for_text(kPromptRow, kAnswerColumn, "1x")) << session.screen_dump();
  session.send(keys::kEnter);
  ASSERT_TRUE(session.wait_for_text(15, 1, "?Redo from start")) << session.screen_dump();
  ASSERT_TRUE(wait_for_selection_prompt(session, 16, 1));
  EXPECT_EQ(session.row(14), std::string(20, ' ') + "Enter Selection: 1x");
  // Drawn by later updates, the typed answer and the message keep light grey on black too.
  for (const auto& [row, column] : {std::pair{14, 38}, std::pair{15, 1}, std::pair{16, 5}}) {
    const CellColours colours = session.colours(row, column);
    EXPECT_EQ(colours.foreground, 7) << row << "," << column;
    EXPECT_EQ(colours.background, 0) << row << "," << column;
  }

  session.send("0\r");
  ASSERT_TRUE(ended_cleanly(session));
}

TEST(MenuEndToEnd, CtrlCAtThePromptEndsWithBreakAndStatusZero) {
  PtySession session;
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send("12");
  ASSERT_TRUE(session.wait_for_text(kPromptRow, kAnswerColumn, "12"));
  session.send(keys::kCtrlC);
  ASSERT_TRUE(ended_cleanly(session));
  EXPECT_EQ(session.row(14), std::string(20, ' ') + "Enter Selection: 12");
  EXPECT_EQ(session.row(15), "*Break*");
  EXPECT_EQ(session.row(7),
            std::string(20, ' ') + "<1> To move (swap) directory entries within directory");
  // The shell goes on below "*Break*", after the program end's line end.
  EXPECT_EQ(session.cursor().row, 16);
  EXPECT_EQ(session.cursor().column, 1);
}

TEST(MenuEndToEnd, ChoiceZeroLeavesAClearedScreenWithTheCursorOnRowTwo) {
  PtySession session;
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send("0\r");
  ASSERT_TRUE(ended_cleanly(session));
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(session.row(row), "") << "row " << row;
  }
  EXPECT_EQ(session.cursor().row, 2);
  EXPECT_EQ(session.cursor().column, 1);
}

}  // namespace
}  // namespace e2e
