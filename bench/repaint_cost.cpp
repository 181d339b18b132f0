// The byte count of a repaint of whole rows, with the control sequences of an ANSI terminal.
#include "bench/repaint_cost.h"

#include <string>

namespace bench {
namespace {

constexpr std::size_t kEraseToLineEnd = 3;  // ESC [ K

std::size_t cursor_move_bytes(int row, int column) {
  return std::string("\033[" + std::to_string(row) + ";" + std::to_string(column) + "H").size();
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

std::size_t full_repaint_bytes(const Picture& before, const Picture& after) {
  std::size_t bytes = 0;
  for (int row = 1; row <= kRows; ++row) {
    const auto index = static_cast<std::size_t>(row - 1);
    if (before.rows.at(index) == after.rows.at(index)) continue;
    const std::string text = after.trimmed_row(row);
    const bool ends_in_blanks = after.rows[index].back() == U' ';
    bytes += cursor_move_bytes(row, 1) + text.size() + (ends_in_blanks ? kEraseToLineEnd : 0);
  }
  return bytes + cursor_move_bytes(after.cursor.row, after.cursor.column);
}

}  // namespace bench
