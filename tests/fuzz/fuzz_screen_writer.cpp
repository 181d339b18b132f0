// Fuzzes the screen writer with arbitrary bytes and cursor moves: the cursor is always on the
// screen, row 25 is never scrolled (it changes only by writes while the cursor stands on it, and
// by a clear), and characters, tabs, line ends and scrolls land where the output rules put them.
#include <array>
#include <cstdint>
#include <string>

#include "codepage/control_codes.h"
#include "fuzz/fuzz_input.h"
#include "output/screen.h"
#include "trap/failure.h"

namespace {

using console::kScreenRows;
using console::kScrollingRows;
using console::Screen;

constexpr std::uint8_t kCommandByte = 0xFF;  // the next byte names a command

// One step of the input: a byte written, or after the command byte one of the commands.
struct Step {
  enum class Kind { Put, Picture, Move, LineEnd, Clear } kind;
  std::uint8_t byte = 0;
  int row = 0;  // a move's target, possibly off the screen
  int column = 0;
};

Step read_step(fuzzing::InputReader& input, const Screen& screen) {
  const std::uint8_t byte = input.byte();
  if (byte != kCommandByte) return {Step::Kind::Put, byte};
  switch (input.byte() % 5) {
    case 0:
      return {Step::Kind::Put, input.byte()};
    case 1: {
      const int row = input.byte() % (kScreenRows + 2);
      return {Step::Kind::Move, 0, row, input.byte() % (screen.width() + 2)};
    }
    case 2:
      return {Step::Kind::Picture, input.byte()};
    case 3:
      return {Step::Kind::LineEnd};
    default:
      return {Step::Kind::Clear};
  }
}

bool is_control(std::uint8_t byte) {
  switch (byte) {
    case console::code::kBell:
    case console::code::kTab:
    case console::code::kLineFeed:
    case console::code::kFormFeed:
    case console::code::kCarriageReturn:
    case console::code::kCursorRight:
    case console::code::kCursorLeft:
      return true;
    default:
      return false;
  }
}

// The screen before a step. Rows 1-24 are copied only for steps that can scroll them or must
// leave them alone; a plain character in mid-row only needs its cell and row 25.
struct Snapshot {
  std::array<std::string, kScreenRows + 1> rows;  // 1 to 24, when copied; 25 always
  int row;
  int column;
};

bool touches_other_rows(const Step& step, const Screen& screen) {
  if (step.kind == Step::Kind::LineEnd) return true;
  const bool writes = step.kind == Step::Kind::Picture || step.kind == Step::Kind::Put;
  if (step.kind == Step::Kind::Put && is_control(step.byte))
    return step.byte != console::code::kFormFeed;
  return writes && screen.cursor_column() == screen.width();
}

Snapshot take(const Screen& screen, bool whole) {
  Snapshot snapshot{{}, screen.cursor_row(), screen.cursor_column()};
  for (int r = whole ? 1 : kScreenRows; r <= kScreenRows; ++r)
    snapshot.rows[r] = screen.row_text(r);
  return snapshot;
}

bool is_blank(const std::string& row) {
  return row.find_first_not_of(' ') == std::string::npos;
}

bool rows_unchanged(const Snapshot& before, const Screen& screen) {
  for (int r = 1; r <= kScreenRows; ++r) {
    if (screen.row_text(r) != before.rows[r]) return false;
  }
  return true;
}

// Rows 1-24 moved up by `by` rows (0 or 1) from `before`, row 24 blank after a scroll.
void expect_rows_moved(const Snapshot& before, const Screen& screen, int by) {
  for (int r = 1; r + by <= kScrollingRows; ++r) {
    fuzzing::expect(screen.row_text(r) == before.rows[r + by], "rows 1-24 scroll by one row");
  }
  if (by == 1) fuzzing::expect(is_blank(screen.row_text(kScrollingRows)), "row 24 comes up blank");
}

int next_row(int row) {
  return row >= kScrollingRows ? kScrollingRows : row + 1;
}

// After a line end: column 1 of the next row, scrolling from row 24 or 25.
void expect_line_end(const Snapshot& before, const Screen& screen) {
  fuzzing::expect(screen.cursor_column() == 1 && screen.cursor_row() == next_row(before.row),
                  "a line end goes to column 1 of the next row, row 24 when it scrolls");
  expect_rows_moved(before, screen, before.row >= kScrollingRows ? 1 : 0);
}

// A picture written at the cursor: the cell holds it (on the row above after row 24 scrolled),
// and the cursor moves one column right or to the next row.
void expect_picture(const Snapshot& before, const Screen& screen, std::uint8_t ch) {
  const bool wraps = before.column == screen.width();
  const int row = wraps && before.row == kScrollingRows ? kScrollingRows - 1 : before.row;
  fuzzing::expect(screen.cell(row, before.column) == ch, "the character is in its cell");
  if (wraps) {
    fuzzing::expect(screen.cursor_column() == 1 && screen.cursor_row() == next_row(before.row),
                    "after the last column the next row, row 24 when it scrolls");
  } else {
    fuzzing::expect(
        screen.cursor_row() == before.row && screen.cursor_column() == before.column + 1,
        "the cursor moves one column right");
  }
}

void expect_tab(const Snapshot& before, const Screen& screen) {
  if (screen.cursor_column() <= before.column) {
    fuzzing::expect(screen.cursor_column() == 1 && screen.cursor_row() == next_row(before.row),
                    "a tab past the last column goes to the next row, row 24 when it scrolls");
    return;
  }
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

void expect_cleared(const Screen& screen) {
  fuzzing::expect(screen.cursor_row() == 1 && screen.cursor_column() == 1,
                  "a clear puts the cursor top left");
  for (int r = 1; r <= kScreenRows; ++r) {
    fuzzing::expect(is_blank(screen.row_text(r)), "a clear blanks every row");
  }
}

void check_put(const Snapshot& before, const Screen& screen, std::uint8_t ch) {
  switch (ch) {
    case console::code::kBell:
      fuzzing::expect(rows_unchanged(before, screen) && screen.cursor_row() == before.row &&
                          screen.cursor_column() == before.column,
                      "the bell changes nothing on the screen");
      return;
    case console::code::kTab:
      return expect_tab(before, screen);
    case console::code::kLineFeed:
    case console::code::kCarriageReturn:
      return expect_line_end(before, screen);
    case console::code::kFormFeed:
      return expect_cleared(screen);
    case console::code::kCursorRight:
      if (before.column < screen.width()) {
        fuzzing::expect(
            rows_unchanged(before, screen) && screen.cursor_column() == before.column + 1,
            "code 28 moves one column right and writes nothing");
      }
      return;
    case console::code::kCursorLeft:
      fuzzing::expect(rows_unchanged(before, screen), "code 29 writes nothing");
      return expect_cursor_left(before, screen);
    default:
      return expect_picture(before, screen, ch);
  }
}

void check_move(const Snapshot& before, const Screen& screen, const Step& step, bool failed) {
  const bool inside =
      step.row >= 1 && step.row <= kScreenRows && step.column >= 1 && step.column <= screen.width();
  fuzzing::expect(failed == !inside, "a move fails exactly when it leaves the screen");
  const int row = failed ? before.row : step.row;
  const int column = failed ? before.column : step.column;
  fuzzing::expect(screen.cursor_row() == row && screen.cursor_column() == column,
                  "a move puts the cursor there; a failed one leaves it");
}

// Row 25 keeps its cells unless the step began on it or cleared the screen, and no output but a
// move brings the cursor onto it.
void check_row_25(const Snapshot& before, const Screen& screen, bool clears) {
  if (clears || before.row == kScreenRows) return;
  fuzzing::expect(screen.row_text(kScreenRows) == before.rows[kScreenRows], "row 25 never scrolls");
  fuzzing::expect(screen.cursor_row() != kScreenRows, "output never moves down onto row 25");
}

struct CountingBell final : console::Bell {
  void ring() override { ++rings; }
  int rings = 0;
};

struct Rig {
  explicit Rig(int width) : screen(width, &bell) {}
  CountingBell bell;
  Screen screen;
};

void run_step(Rig& rig, const Step& step) {
  Screen& screen = rig.screen;
  const Snapshot before = take(screen, touches_other_rows(step, screen));
  const int bells_before = rig.bell.rings;
  const bool clears = step.kind == Step::Kind::Clear ||
                      (step.kind == Step::Kind::Put && step.byte == console::code::kFormFeed);
  switch (step.kind) {
    case Step::Kind::Put:
      screen.put(step.byte);
      check_put(before, screen, step.byte);
      break;
    case Step::Kind::Picture:
      screen.put_picture(step.byte);
      expect_picture(before, screen, step.byte);
      break;
    case Step::Kind::Move: {
      bool failed = false;
      try {
        screen.move_cursor(step.row, step.column);
      } catch (const trap::Failure& failure) {
        fuzzing::expect(failure.code() == 5, "a move off the screen is failure 5");
        failed = true;
      }
      check_move(before, screen, step, failed);
      return;
    }
    case Step::Kind::LineEnd:
      screen.line_end();
      expect_line_end(before, screen);
      break;
    case Step::Kind::Clear:
      screen.clear();
      expect_cleared(screen);
      break;
  }
  check_row_25(before, screen, clears);
  const bool rings = step.kind == Step::Kind::Put && step.byte == console::code::kBell;
  fuzzing::expect(rig.bell.rings == bells_before + (rings ? 1 : 0), "code 7 sounds the bell, once");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::InputReader input(data, size);
  Rig rig((input.byte() & 1) != 0 ? 40 : 80);
  while (!input.empty()) {
    run_step(rig, read_step(input, rig.screen));
    const Screen& screen = rig.screen;
    fuzzing::expect(screen.cursor_row() >= 1 && screen.cursor_row() <= kScreenRows &&
                        screen.cursor_column() >= 1 && screen.cursor_column() <= screen.width(),
                    "the cursor is always on the screen");
  }
  return 0;
}
