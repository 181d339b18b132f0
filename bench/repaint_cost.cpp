// The byte count of the cheapest update, with the control sequences of an ANSI terminal.
#include "bench/repaint_cost.h"

#include <algorithm>
#include <string>

namespace bench {
namespace {

constexpr std::size_t kEraseToLineEnd = 3;  // ESC [ K
constexpr std::size_t kEraseBelow = 3;      // ESC [ J
constexpr std::size_t kClear = 6;           // ESC [ H ESC [ J: home, then erase below

std::size_t digits(int n) {
  return std::to_string(n).size();
}

std::size_t utf8_bytes(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Columns count from 1; a cursor past the last column (after writing there) counts as column
// kColumns + 1, from where only absolute moves are sure.
std::size_t move_bytes(CursorPosition from, CursorPosition to) {
  if (from == to) return 0;
  const std::size_t absolute = to.row == 1 && to.column == 1 ? 3
                               : to.column == 1              ? 3 + digits(to.row)
                                                : 4 + digits(to.row) + digits(to.column);
  std::size_t best = absolute;
  if (from.row == to.row && from.column <= kColumns) {
    const int by = to.column - from.column;
    const std::size_t column_absolute = 3 + digits(to.column);  // CHA
    const std::size_t relative = by == 1 || by == -1 ? 3 : 3 + digits(by < 0 ? -by : by);
    best = std::min({best, column_absolute, relative});
    if (by < 0 && -by <= 3) best = std::min(best, static_cast<std::size_t>(-by));  // backspaces
  }
  if (to.column == 1 && to.row >= from.row) {  // CR, then a LF for every row down
    best = std::min<std::size_t>(best, 1 + static_cast<std::size_t>(to.row - from.row));
  }
  return best;
}

// The bytes of the cells of `row` from column `from` up to before column `to` (from 1), written
// over as they stand.
std::size_t cells_bytes(const std::u32string& row, int from, int to) {
  std::size_t bytes = 0;
  for (int column = from; column < to; ++column) {
    bytes += utf8_bytes(row[static_cast<std::size_t>(column - 1)]);
  }
  return bytes;
}

// A move along a row over cells that already show what they must: the cheaper of a cursor move
// and writing those cells over.
std::size_t reach_bytes(CursorPosition from, CursorPosition to, const std::u32string& row) {
  std::size_t best = move_bytes(from, to);
  if (from.row == to.row && from.column < to.column && from.column <= kColumns) {
    best = std::min(best, cells_bytes(row, from.column, to.column));
  }
  return best;
}

// The bytes that bring `row` (from 1) from `before` to `after`, the cursor moved along.
std::size_t row_bytes(const std::u32string& before, const std::u32string& after, int row,
                      CursorPosition& cursor) {
  int blank_from = kColumns;  // 0-based: from here on the new row is blank
  while (blank_from > 0 && after[static_cast<std::size_t>(blank_from - 1)] == U' ') --blank_from;
  std::size_t bytes = 0;
  int column = 0;
  while (column < blank_from) {
    if (before[static_cast<std::size_t>(column)] == after[static_cast<std::size_t>(column)]) {
      ++column;
      continue;
    }
    // A run of changed cells, with the unchanged ones between them written over when that is
    // cheaper than moving past them.
    bytes += reach_bytes(cursor, {row, column + 1}, after);
    int end = column;
    std::size_t text = 0;
    for (;;) {
      text += utf8_bytes(after[static_cast<std::size_t>(end)]);
      ++end;
      int next = end;
      std::size_t gap = 0;
      while (next < blank_from &&
             before[static_cast<std::size_t>(next)] == after[static_cast<std::size_t>(next)]) {
        gap += utf8_bytes(after[static_cast<std::size_t>(next)]);
        ++next;
      }
      if (next >= blank_from || gap > move_bytes({row, end + 1}, {row, next + 1})) break;
      text += gap;
      end = next;
    }
    bytes += text;
    cursor = {row, end + 1};
    column = end;
  }
  // What was there beyond the new row's text goes: erased, or written over with blanks.
  int first_gone = -1;
  int last_gone = -1;
  for (int c = blank_from; c < kColumns; ++c) {
    if (before[static_cast<std::size_t>(c)] != U' ') {
      if (first_gone < 0) first_gone = c;
      last_gone = c;
    }
  }
  if (first_gone >= 0) {
    bytes += reach_bytes(cursor, {row, first_gone + 1}, after);
    const int gone = last_gone - first_gone + 1;
    const auto blanks = static_cast<std::size_t>(gone);
    bytes += std::min(kEraseToLineEnd, blanks);
    cursor = {row, blanks < kEraseToLineEnd ? last_gone + 2 : first_gone + 1};
  }
  return bytes;
}

bool blank_row(const std::u32string& row) {
  return row.find_first_not_of(U' ') == std::u32string::npos;
}

bool rows_differ(const Picture& before, const Picture& after, int row) {
  const auto index = static_cast<std::size_t>(row - 1);
  return before.rows.at(index) != after.rows.at(index);
}

// The blank rows at the bottom of the new picture, from `blank_from` on: each erased, or the
// erase below from the start of the first one still to go, whichever is cheaper.
std::size_t blank_tail_bytes(const Picture& before, const Picture& after, int blank_from,
                             CursorPosition& cursor) {
  std::size_t best = 0;
  CursorPosition best_cursor = cursor;
  bool first = true;
  std::size_t by_rows = 0;
  CursorPosition by_rows_cursor = cursor;
  for (int row = blank_from; row <= kRows + 1; ++row) {
    bool any_left = false;
    for (int rest = row; rest <= kRows; ++rest) {
      any_left = any_left || rows_differ(before, after, rest);
    }
    const std::size_t here =
        by_rows + (any_left ? move_bytes(by_rows_cursor, {row, 1}) + kEraseBelow : 0);
    if (first || here < best) {
      best = here;
      best_cursor = any_left ? CursorPosition{row, 1} : by_rows_cursor;
      first = false;
    }
    if (row <= kRows && rows_differ(before, after, row)) {
      by_rows += row_bytes(before.rows[row - 1], after.rows[row - 1], row, by_rows_cursor);
    }
  }
  cursor = best_cursor;
  return best;
}

// Row by row from the top, the blank rows at the bottom before or after the others; then the
// cursor moved to where it ends up.
std::size_t update_bytes(const Picture& before, const Picture& after, CursorPosition cursor,
                         bool tail_first) {
  int blank_from = kRows + 1;  // from this row (counted from 1) on the new picture is blank
  while (blank_from > 1 && blank_row(after.rows.at(static_cast<std::size_t>(blank_from - 2)))) {
    --blank_from;
  }
  std::size_t bytes = tail_first ? blank_tail_bytes(before, after, blank_from, cursor) : 0;
  for (int row = 1; row < blank_from; ++row) {
    if (rows_differ(before, after, row)) {
      bytes += row_bytes(before.rows[row - 1], after.rows[row - 1], row, cursor);
    }
  }
  if (!tail_first) bytes += blank_tail_bytes(before, after, blank_from, cursor);
  const std::u32string& cursor_row = after.rows.at(static_cast<std::size_t>(after.cursor.row - 1));
  return bytes + reach_bytes(cursor, after.cursor, cursor_row);
}

}  // namespace

Picture blank_picture() {
  Picture picture;
  picture.rows.assign(kRows, std::u32string(kColumns, U' '));
  picture.cursor = {1, 1};
  return picture;
}

int changed_rows(const Picture& before, const Picture& after) {
  int changed = 0;
  for (std::size_t row = 0; row < after.rows.size(); ++row) {
    if (before.rows.at(row) != after.rows[row]) ++changed;
  }
  return changed;
}

std::size_t bytes_from_clear(const Picture& after) {
  return kClear + update_bytes(blank_picture(), after, {1, 1}, false);
}

std::size_t least_bytes(const Picture& before, const Picture& after) {
  const std::size_t cleared = bytes_from_clear(after);
  return std::min({update_bytes(before, after, before.cursor, false),
                   update_bytes(before, after, before.cursor, true), cleared});
}

}  // namespace bench
