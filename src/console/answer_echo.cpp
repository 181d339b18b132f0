// The typed answer on the screen: written cell by cell as it is edited, followed through scrolls.
#include "console/answer_echo.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace console {

AnswerEcho::AnswerEcho(Screen& screen)
    : screen_(screen), positions_{{screen.cursor_row(), screen.cursor_column()}} {}

void AnswerEcho::show(const EditState& state) {
  const std::size_t extent = std::max(state.text.size(), shown_.size());
  for (std::size_t i = 0; i < extent; ++i) {
    const char wanted = i < state.text.size() ? state.text[i] : ' ';
    if (i < shown_.size() && shown_[i] == wanted) continue;
    write_cell(i, wanted);
  }
  shown_ = state.text;
  place_cursor(state.cursor);
}

int AnswerEcho::column_of(std::size_t index) const {
  assert(index < positions_.size());
  return positions_[index].column;
}

// Cells are written in order, so a cell is either laid out already or the next one to be.
// A cell laid out before is redrawn in place: only the first writing of a cell moves on to the
// next one, so redrawing the last cell of row 24 or 25 does not scroll the screen again.
void AnswerEcho::write_cell(std::size_t index, char ch) {
  assert(index < positions_.size());
  if (index + 1 < positions_.size()) {
    const CellPosition& position = positions_[index];
    screen_.set_picture(position.row, position.column, static_cast<std::uint8_t>(ch));
    return;
  }
  place_cursor(index);
  const bool scrolls =
      screen_.cursor_column() == screen_.width() && screen_.cursor_row() >= kScrollingRows;
  screen_.put_picture(static_cast<std::uint8_t>(ch));
  if (scrolls) follow_scroll();
  positions_.push_back({screen_.cursor_row(), screen_.cursor_column()});
}

// Rows 1-24 moved up by one; row 25 stays. An answer of at most 255 characters spans far
// fewer than 24 rows, so its first cell never leaves the screen.
void AnswerEcho::follow_scroll() {
  for (CellPosition& position : positions_) {
    if (position.row > kScrollingRows) continue;
    --position.row;
    assert(position.row >= 1);
  }
}

void AnswerEcho::place_cursor(std::size_t index) {
  assert(index < positions_.size());
  const CellPosition& position = positions_[index];
  screen_.move_cursor(position.row, position.column);
}

}  // namespace console
