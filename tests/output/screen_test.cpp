// The screen's cells and cursor: clear, move cursor, the control codes, wrap and the scrolling
// of rows 1-24 with row 25 left alone.
#include "output/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/fakes.h"
#include "trap/failure.h"

namespace {

using console::Screen;
using testing_support::trimmed_row;

// Checks a grid of 25 rows and 80 or 40 columns, counted from 1, by writing to it and reading back
// cells, rows and cursor. Characters and control codes go in through put, which may move the
// cursor, blank cells, ring the bell or clear; put_picture stores the same codes as plain cells.
// Leaving row 24 or 25 downwards scrolls rows 1 to 24, so the scroll tests number their rows or
// lines to see what moved. The counting bell is handed over by address and stands before the
// screen that uses it.
struct CountingBell final : console::Bell {
  void ring() override { ++rings; }
  int rings = 0;
};

void put_text(Screen& screen, std::string_view text) {
  for (char c : text) screen.put(static_cast<std::uint8_t>(c));
}

// Every row but the last carries its own number, so a scroll shows in the rows' contents.
void label_rows(Screen& screen) {
  // Row 25 gets its label too. Each label is placed by a cursor move and is far shorter than a
  // row, so nothing wraps or scrolls while labelling.
  for (int row = 1; row <= console::kScreenRows; ++row) {
    screen.move_cursor(row, 1);
    put_text(screen, "row " + std::to_string(row));
  }
}

TEST(Screen, StartsBlankWithTheCursorAtTheTopLeft) {
  Screen screen;
  for (int row = 1; row <= console::kScreenRows; ++row) {
    EXPECT_EQ(screen.row_text(row), std::string(80, ' ')) << "row " << row;
  }
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(Screen, ClearBlanksAllRowsIncludingRow25AndHomesTheCursor) {
  Screen screen;
  label_rows(screen);
  screen.clear();
  for (int row = 1; row <= console::kScreenRows; ++row) {
    EXPECT_EQ(trimmed_row(screen, row), "") << "row " << row;
  }
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(Screen, MoveCursorAcceptsOnlyPositionsOnTheScreen) {
  struct Case {
    int width, row, column;
    bool legal;
  };
  const Case cases[] = {
      {80, 1, 1, true},   {80, 25, 80, true},  {80, 0, 1, false},   {80, 26, 1, false},
      {80, 1, 0, false},  {80, 1, 81, false},  {80, -1, -1, false}, {40, 25, 40, true},
      {40, 1, 41, false}, {40, 12, 80, false},
  };
  for (const Case& c : cases) {
    Screen screen(c.width);
    // A known place to return to, so a refused move that had already changed the row would show.
    // The column limit follows the width: 80 is legal at width 80 and fails with 5 at width 40.
    screen.move_cursor(3, 4);
    SCOPED_TRACE(testing::Message() << "width " << c.width << " at " << c.row << "," << c.column);
    if (c.legal) {
      screen.move_cursor(c.row, c.column);
      EXPECT_EQ(screen.cursor_row(), c.row);
      EXPECT_EQ(screen.cursor_column(), c.column);
    } else {
      try {
        screen.move_cursor(c.row, c.column);
        ADD_FAILURE() << "no failure";
      } catch (const trap::Failure& failure) {
        EXPECT_EQ(failure.code(), 5);
      }
      EXPECT_EQ(screen.cursor_row(), 3) << "a refused move leaves the cursor";
      EXPECT_EQ(screen.cursor_column(), 4);
    }
  }
}

// Where the cursor goes for one control code and which cells then hold blanks.
TEST(Screen, ControlCodesMoveTheCursorAsTheTableSays) {
  struct Case {
    const char* name;
    int width;
    std::uint8_t code;
    int row, column;          // before
    int to_row, to_column;    // after
    int blanks_from, blanks;  // cells of the start row that become blank
  };
  // Tab stops are columns 1, 9, 17 and so on, and a tab writes blanks up to the next one: 1 from
  // column 8, but 8 from column 9. From 76 the next stop would be 81, past the edge, so columns 76
  // to 80 turn blank and the cursor wraps. Line feed and carriage return both go to column 1 of
  // the next row.
  const Case cases[] = {
      {"tab from column 1", 80, 9, 5, 1, 5, 9, 1, 8},
      {"tab one short of a stop", 80, 9, 5, 8, 5, 9, 8, 1},
      {"tab on a stop writes a whole stop", 80, 9, 5, 9, 5, 17, 9, 8},
      {"tab from column 76", 80, 9, 5, 76, 6, 1, 76, 5},
      {"tab from the last column", 80, 9, 5, 80, 6, 1, 80, 1},
      {"tab at 40 columns", 40, 9, 5, 36, 6, 1, 36, 5},
      {"line feed", 80, 10, 5, 10, 6, 1, 0, 0},
      {"carriage return", 80, 13, 5, 10, 6, 1, 0, 0},
      {"cursor right", 80, 28, 5, 10, 5, 11, 0, 0},
      {"cursor right wraps", 80, 28, 5, 80, 6, 1, 0, 0},
      {"cursor right wraps at 40", 40, 28, 5, 40, 6, 1, 0, 0},
      {"cursor left", 80, 29, 5, 10, 5, 9, 0, 0},
      {"cursor left to the row above", 80, 29, 5, 1, 4, 80, 0, 0},
      {"cursor left to the row above at 40", 40, 29, 5, 1, 4, 40, 0, 0},
      {"cursor left from row 25", 80, 29, 25, 1, 24, 80, 0, 0},
      {"cursor left at the top left", 80, 29, 1, 1, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen(c.width);
    for (int row = 1; row <= console::kScreenRows; ++row) {
      screen.move_cursor(row, 1);
      for (int column = 1; column < c.width; ++column) screen.put('x');
    }
    for (int row = 1; row <= console::kScreenRows; ++row) {  // last column too, without scrolling
      screen.move_cursor(row, c.width - 1);
      screen.put(28);
      screen.put_picture('x');
    }
    screen.move_cursor(c.row, c.column);
    screen.put(c.code);
    EXPECT_EQ(screen.cursor_row(), c.to_row);
    EXPECT_EQ(screen.cursor_column(), c.to_column);
    const std::string row = screen.row_text(c.row);
    std::string expected(static_cast<std::size_t>(c.width), 'x');
    // blanks_from counts columns from 1, hence the minus 1. Cases without blanks hold 0 there,
    // which would turn into a huge position and make replace throw, so they must skip it.
    if (c.blanks > 0)
      expected.replace(static_cast<std::size_t>(c.blanks_from - 1),
                       static_cast<std::size_t>(c.blanks), c.blanks, ' ');
    EXPECT_EQ(row, expected);
  }
}

TEST(Screen, BellCodeCallsTheBellAndWritesNothing) {
  CountingBell bell;
  Screen screen(80, &bell);
  screen.move_cursor(3, 7);
  screen.put(7);
  EXPECT_EQ(bell.rings, 1);
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_column(), 7);
  EXPECT_EQ(trimmed_row(screen, 3), "");
}

TEST(Screen, FormFeedClearsTheScreen) {
  Screen screen;
  label_rows(screen);
  screen.move_cursor(10, 10);
  // "ab" lands in row 10 and is wiped by the form feed, which also homes the cursor, so "cd"
  // starts at row 1, column 1 and leaves the cursor in column 3.
  put_text(screen, "ab\fcd");
  EXPECT_EQ(trimmed_row(screen, 1), "cd");
  EXPECT_EQ(trimmed_row(screen, 10), "");
  EXPECT_EQ(trimmed_row(screen, 25), "");
  EXPECT_EQ(screen.cursor_column(), 3);
}

TEST(Screen, EveryOtherCodeIsWrittenAsItsPicture) {
  for (int code = 0; code <= 255; ++code) {
    // These seven codes act on the cursor, the cells or the bell. The others, 0 and 27 included,
    // are stored unchanged and move the cursor by one column.
    if (code == 7 || code == 9 || code == 10 || code == 12 || code == 13 || code == 28 ||
        code == 29) {
      continue;
    }
    Screen screen;
    screen.move_cursor(2, 5);
    screen.put(static_cast<std::uint8_t>(code));
    EXPECT_EQ(screen.cell(2, 5), code);
    EXPECT_EQ(screen.cursor_column(), 6) << "code " << code;
  }
}

TEST(Screen, PutPictureWritesControlCodesAsPictures) {
  CountingBell bell;
  Screen screen(80, &bell);
  // The codes that put acts on. Here each fills one cell, so seven of them leave the cursor in
  // column 8 and the bell silent.
  const std::uint8_t codes[] = {7, 9, 10, 12, 13, 28, 29};
  for (std::uint8_t code : codes) screen.put_picture(code);
  EXPECT_EQ(screen.row_text(1).substr(0, 7), std::string(codes, codes + 7));
  EXPECT_EQ(screen.cursor_column(), 8);
  EXPECT_EQ(bell.rings, 0);
}

TEST(Screen, WritingIntoTheLastColumnWrapsToTheNextRow) {
  for (int width : {80, 40}) {
    Screen screen(width);
    screen.move_cursor(3, width - 1);
    put_text(screen, "abc");
    EXPECT_EQ(screen.cell(3, width - 1), 'a');
    EXPECT_EQ(screen.cell(3, width), 'b');
    EXPECT_EQ(screen.cell(4, 1), 'c');
    EXPECT_EQ(screen.cursor_row(), 4);
    EXPECT_EQ(screen.cursor_column(), 2);
  }
}

TEST(Screen, LeavingRow24Or25ScrollsRows1To24AndLeavesRow25Alone) {
  struct Case {
    const char* name;
    int row, column;
    void (*act)(Screen&);
  };
  // Row 25 has no row below it: a line end there also scrolls rows 1 to 24 and puts the cursor
  // back on row 24. The wrap comes as soon as column 80 is written; it does not wait for another
  // character.
  const Case cases[] = {
      {"line end on row 24", 24, 5, [](Screen& s) { s.line_end(); }},
      {"line end on row 25", 25, 5, [](Screen& s) { s.line_end(); }},
      {"line feed on row 24", 24, 5, [](Screen& s) { s.put(10); }},
      {"character in the last column of row 24", 24, 80, [](Screen& s) { s.put('!'); }},
      {"cursor right from the end of row 24", 24, 80, [](Screen& s) { s.put(28); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    label_rows(screen);
    screen.move_cursor(c.row, c.column);
    c.act(screen);
    EXPECT_EQ(trimmed_row(screen, 1), "row 2");
    // Only the start is compared, because in one case a '!' was written in column 80 of row 24 and
    // moves up with it.
    EXPECT_EQ(screen.row_text(23).substr(0, 7), "row 24 ");
    EXPECT_EQ(trimmed_row(screen, 24), "");
    EXPECT_EQ(trimmed_row(screen, 25), "row 25");
    EXPECT_EQ(screen.cursor_row(), 24);
    EXPECT_EQ(screen.cursor_column(), 1);
  }
}

TEST(Screen, ScrolledOutputNeverReachesRow25) {
  Screen screen;
  for (int line = 1; line <= 30; ++line) {
    put_text(screen, "line " + std::to_string(line));
    screen.line_end();
  }
  EXPECT_EQ(trimmed_row(screen, 1), "line 8");
  EXPECT_EQ(trimmed_row(screen, 23), "line 30");
  EXPECT_EQ(trimmed_row(screen, 24), "");
  EXPECT_EQ(trimmed_row(screen, 25), "");
}

TEST(Screen, ScrollUpKeepsTheCursorWhereItIs) {
  Screen screen;
  label_rows(screen);
  screen.move_cursor(10, 7);
  screen.scroll_up();
  EXPECT_EQ(trimmed_row(screen, 1), "row 2");
  EXPECT_EQ(trimmed_row(screen, 24), "");
  EXPECT_EQ(trimmed_row(screen, 25), "row 25");
  EXPECT_EQ(screen.cursor_row(), 10);
  EXPECT_EQ(screen.cursor_column(), 7);
}

// A display skips a screen whose revision it has shown: so every change must count, and a
// clear (a form feed's too) must say so.
TEST(Screen, EveryChangeCountsAsARevisionAndEveryClearAsAClear) {
  struct Change {
    const char* name;
    std::function<void(Screen&)> apply;
    bool clears;
  };
  const Change changes[] = {
      {"a character", [](Screen& s) { s.put('x'); }, false},
      {"a picture", [](Screen& s) { s.put_picture(1); }, false},
      {"a picture in place", [](Screen& s) { s.set_picture(3, 3, 'y'); }, false},
      {"a cursor move", [](Screen& s) { s.move_cursor(5, 5); }, false},
      {"a line end", [](Screen& s) { s.line_end(); }, false},
      {"a scroll", [](Screen& s) { s.scroll_up(); }, false},
      {"the cursor shown", [](Screen& s) { s.set_cursor_visible(true); }, false},
      {"its shape", [](Screen& s) { s.set_cursor_shape(console::CursorShape::HalfBlock); }, false},
      {"the width", [](Screen& s) { s.set_width(40); }, false},
      {"a clear", [](Screen& s) { s.clear(); }, true},
      {"a form feed", [](Screen& s) { s.put(12); }, true},
  };
  for (const Change& change : changes) {
    Screen screen;
    const std::uint64_t revision = screen.revision();
    const std::uint64_t clears = screen.clears();
    change.apply(screen);
    // Greater, not exactly one more: a single call may count several revisions. The cursor move,
    // the scroll and the clear must count although every cell was blank and stays so.
    EXPECT_GT(screen.revision(), revision) << change.name;
    // Checked both ways: a change that is no clear must leave this count as it was.
    EXPECT_EQ(screen.clears() > clears, change.clears) << change.name;
  }
}

}  // namespace
