// Fuzzes the screen writer with arbitrary bytes and cursor moves: the cursor is always on the
// screen, row 25 is never scrolled (it changes only by writes while the cursor stands on it, and
// by a clear), and characters, tabs, line ends and scrolls land where the output rules put them.
#include <array>
#include <cstdint>
#include <string>

#include "console/screen.h"
#include "fuzz/fuzz_input.h"
#include "shell/failure.h"

namespace {

using console::kScreenRows;
using console::kScrollingRows;
using console::Screen;

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kCursorRight = 28;
constexpr std::uint8_t kCursorLeft = 29;
constexpr std::uint8_t kCommandByte = 0xFF;  // the next byte names a command

struct Snapshot {
  std::array<std::string, kScreenRows + 1> rows;  // 1 to 25
  int row;
  int column;
};

Snapshot take(const Screen& screen) {
  Snapshot snapshot{{}, screen.cursor_row(), screen.cursor_column()};
  for (int r = 1; r <= kScreenRows; ++r) snapshot.rows[r] = screen.row_text(r);
  return snapshot;
}

bool is_blank(const std::string& row) {
  return row.find_first_not_of(' ') == std::string::npos;
}

// Rows 1-24 moved up by `by` rows (0 or 1) from `before`, the rows below them `blank`.
void expect_rows_moved(const Snapshot& before, const Screen& screen, int by) {
  for (int r = 1; r + by <= kScrollingRows; ++r) {
    fuzzing::expect(screen.row_text(r) == before.rows[r + by], "rows 1-24 scroll by one row");
  }
  if (by == 1) fuzzing::expect(is_blank(screen.row_text(kScrollingRows)), "row 24 comes up blank");
}

// After a line end from (row, column): column 1 of the next row, scrolling from row 24 or 25.
void expect_line_end(const Snapshot& before, const Screen& screen) {
  const bool scrolls = before.row >= kScrollingRows;
  fuzzing::expect(screen.cursor_column() == 1, "a line end goes to column 1");
  fuzzing::expect(screen.cursor_row() == (scrolls ? kScrollingRows : before.row + 1),
                  "a line end goes to the next row, row 24 when it scrolls");
  expect_rows_moved(before, screen, scrolls ? 1 : 0);
}

// A picture written at the cursor: the cell holds it (on the row above after a scroll), and the
// cursor moves one column right or to the next row.
void expect_picture(const Snapshot& before, const Screen& screen, std::uint8_t ch) {
  const bool wraps = before.column == screen.width();
  const bool scrolls = wraps && before.row >= kScrollingRows;
  const int row = scrolls && before.row == kScrollingRows ? kScrollingRows - 1 : before.row;
  fuzzing::expect(screen.cell(row, before.column) == ch, "the character is in its cell");
  if (!wraps) {
    fuzzing::expect(
        screen.cursor_row() == before.row && screen.cursor_column() == before.column + 1,
        "the cursor moves one column right");
  } else {
    fuzzing::expect(screen.cursor_column() == 1 &&
                        screen.cursor_row() == (scrolls ? kScrollingRows : before.row + 1),
                    "after the last column the next row, row 24 when it scrolls");
  }
}

void expect_tab(const Snapshot& before, const Screen& screen) {
  if (screen.cursor_column() <= before.column) {
    fuzzing::expect(
        screen.cursor_column() == 1 &&
            screen.cursor_row() == (before.row >= kScrollingRows ? kScrollingRows : before.row + 1),
        "a tab past the last column goes to the next row, row 24 when it scrolls");
    return;
  }
  fuzzing::expect(screen.cursor_column() > before.column, "a tab writes at least one blank");
  fuzzing::expect((screen.cursor_column() - 1) % 8 == 0, "a tab stops at a column 8k + 1");
  for (int c = before.column; c < screen.cursor_column(); ++c) {
    fuzzing::expect(screen.cell(before.row, c) == ' ', "a tab writes blanks");
  }
}

void expect_cursor_left(const Snapshot& before, const Screen& screen) {
  int row = before.row;
  int column = before.column - 1;
  if (column == 0) {
    column = row == 1 ? 1 : screen.width();
    row = row == 1 ? 1 : row - 1;
  }
  fuzzing::expect(screen.cursor_row() == row && screen.cursor_column() == column,
                  "code 29 moves one column left, to the row above from column 1");
}

void check_put(const Snapshot& before, const Screen& screen, std::uint8_t ch) {
  const Snapshot after = take(screen);
  switch (ch) {
    case kBell:
      fuzzing::expect(
          after.rows == before.rows && after.row == before.row && after.column == before.column,
          "the bell changes nothing on the screen");
      return;
    case kTab:
      return expect_tab(before, screen);
    case kLineFeed:
    case kCarriageReturn:
      return expect_line_end(before, screen);
    case kFormFeed:
      fuzzing::expect(after.row == 1 && after.column == 1, "code 12 clears the screen");
      for (int r = 1; r <= kScreenRows; ++r) {
        fuzzing::expect(is_blank(after.rows[r]), "code 12 blanks every row");
      }
      return;
    case kCursorRight:
      fuzzing::expect(after.rows == before.rows || before.column == screen.width(),
                      "code 28 writes nothing");
      return;
    case kCursorLeft:
      fuzzing::expect(after.rows == before.rows, "code 29 writes nothing");
      return expect_cursor_left(before, screen);
    default:
      return expect_picture(before, screen, ch);
  }
}

// Row 25 keeps its cells unless the step began on it, or cleared the screen.
void check_row_25(const Snapshot& before, const Screen& screen, bool clears) {
  const std::string now = screen.row_text(kScreenRows);
  if (clears) {
    fuzzing::expect(is_blank(now), "a clear blanks row 25");
  } else if (before.row != kScreenRows) {
    fuzzing::expect(now == before.rows[kScreenRows], "row 25 never scrolls");
    fuzzing::expect(screen.cursor_row() != kScreenRows, "output never moves down onto row 25");
  }
}

// One step of the input: a byte written, or a command after the command byte.
void step(fuzzing::InputReader& input, Screen& screen, int& bells) {
  const Snapshot before = take(screen);
  const int bells_before = bells;
  std::uint8_t byte = input.byte();
  bool clears = byte == kFormFeed;
  bool moves = false;
  bool rings = byte == kBell;
  if (byte != kCommandByte) {
    screen.put(byte);
    check_put(before, screen, byte);
  } else {
    switch (input.byte() % 5) {
      case 0:  // the command byte itself, written
        byte = input.byte();
        clears = byte == kFormFeed;
        rings = byte == kBell;
        screen.put(byte);
        check_put(before, screen, byte);
        break;
      case 1: {  // a move, possibly off the screen
        const int row = input.byte() % (kScreenRows + 2);
        const int column = input.byte() % (screen.width() + 2);
        const bool inside =
            row >= 1 && row <= kScreenRows && column >= 1 && column <= screen.width();
        moves = true;
        try {
          screen.move_cursor(row, column);
          fuzzing::expect(inside, "a move off the screen fails");
          fuzzing::expect(screen.cursor_row() == row && screen.cursor_column() == column,
                          "a move puts the cursor there");
        } catch (const shell::Failure& failure) {
          fuzzing::expect(!inside && failure.code() == 5, "a move off the screen is failure 5");
          fuzzing::expect(
              screen.cursor_row() == before.row && screen.cursor_column() == before.column,
              "a failed move leaves the cursor");
        }
        break;
      }
      case 2:
        byte = input.byte();
        screen.put_picture(byte);
        expect_picture(before, screen, byte);
        break;
      case 3:
        screen.line_end();
        expect_line_end(before, screen);
        break;
      default:
        screen.clear();
        clears = true;
        break;
    }
  }
  if (!moves) check_row_25(before, screen, clears);
  fuzzing::expect(bells == bells_before + (rings ? 1 : 0), "code 7 sounds the bell, once");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::InputReader input(data, size);
  Screen screen((input.byte() & 1) != 0 ? 40 : 80);
  int bells = 0;
  screen.set_bell([&bells] { ++bells; });
  while (!input.empty()) {
    step(input, screen, bells);
    fuzzing::expect(screen.cursor_row() >= 1 && screen.cursor_row() <= kScreenRows &&
                        screen.cursor_column() >= 1 && screen.cursor_column() <= screen.width(),
                    "the cursor is always on the screen");
  }
  return 0;
}
