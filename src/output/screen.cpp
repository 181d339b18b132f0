// The screen's cells and cursor, and the output rules that change them: control codes, wrap
// after the last column, and the scrolling of rows 1-24 (row 25 never scrolls).
#include "output/screen.h"

#include <algorithm>
#include <cassert>

#include "codepage/control_codes.h"
#include "trap/failure.h"

namespace console {

namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr int kTabStop = 8;

}  // namespace

Screen::Screen(int width, Bell* bell) : width_(width), bell_(bell) {
  assert(width == kMaxColumns || width == kMaxColumns / 2);
  for (auto& row : cells_) row.fill(kBlank);
}

void Screen::set_width(int width) {
  ++revision_;
  assert(width == kMaxColumns || width == kMaxColumns / 2);
  width_ = width;
  cursor_column_ = std::min(cursor_column_, width_);
}

std::uint8_t Screen::cell(int row, int column) const {
  assert(row >= 1 && row <= kScreenRows && column >= 1 && column <= width_);
  return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

std::string Screen::row_text(int row) const {
  assert(row >= 1 && row <= kScreenRows);
  const auto& cells = cells_[static_cast<std::size_t>(row - 1)];
  return std::string(cells.begin(), cells.begin() + width_);
}

void Screen::set_cursor_visible(bool visible) {
  ++revision_;
  cursor_visible_ = visible;
}

void Screen::set_cursor_shape(CursorShape shape) {
  ++revision_;
  cursor_shape_ = shape;
}

void Screen::clear() {
  ++revision_;
  ++clears_;
  for (auto& row : cells_) row.fill(kBlank);
  cursor_row_ = 1;
  cursor_column_ = 1;
}

void Screen::move_cursor(int row, int column) {
  ++revision_;
  if (row < 1 || row > kScreenRows || column < 1 || column > width_) {
    throw trap::Failure(trap::FailureCode::IllegalFunctionCall);
  }
  cursor_row_ = row;
  cursor_column_ = column;
}

void Screen::put(std::uint8_t ch) {
  ++revision_;
  switch (ch) {
    case code::kBell:
      // Nothing changes on the screen; the bell may end the program through its Break check.
      if (bell_ != nullptr) bell_->ring();
      return;
    case code::kTab:
      write_tab();
      return;
    case code::kLineFeed:
    case code::kCarriageReturn:
      line_end();
      return;
    case code::kFormFeed:
      clear();
      return;
    case code::kCursorRight:
      advance();
      return;
    case code::kCursorLeft:
      step_back();
      return;
    default:
      put_picture(ch);
      return;
  }
}

void Screen::put_picture(std::uint8_t ch) {
  ++revision_;
  cells_[static_cast<std::size_t>(cursor_row_ - 1)][static_cast<std::size_t>(cursor_column_ - 1)] =
      ch;
  advance();
}

void Screen::set_picture(int row, int column, std::uint8_t ch) {
  ++revision_;
  assert(row >= 1 && row <= kScreenRows && column >= 1 && column <= width_);
  cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = ch;
}

void Screen::line_end() {
  ++revision_;
  next_row();
}

void Screen::scroll_up() {
  ++revision_;
  std::copy(cells_.begin() + 1, cells_.begin() + kScrollingRows, cells_.begin());
  cells_[kScrollingRows - 1].fill(kBlank);
}

// Column 1 of the next row; leaving row 24 (or row 25) scrolls rows 1-24 and stays on row 24.
void Screen::next_row() {
  cursor_column_ = 1;
  if (cursor_row_ >= kScrollingRows) {
    scroll_up();
    cursor_row_ = kScrollingRows;
  } else {
    ++cursor_row_;
  }
}

// One column right; after the last column, the next row.
void Screen::advance() {
  if (cursor_column_ < width_) {
    ++cursor_column_;
  } else {
    next_row();
  }
}

// One column left; from column 1 to the last column of the row above, nowhere from the top left.
void Screen::step_back() {
  if (cursor_column_ > 1) {
    --cursor_column_;
  } else if (cursor_row_ > 1) {
    --cursor_row_;
    cursor_column_ = width_;
  }
}

// Blanks up to the next column c with c - 1 a multiple of 8, at least one.
void Screen::write_tab() {
  do {
    put_picture(kBlank);
  } while ((cursor_column_ - 1) % kTabStop != 0);
}

}  // namespace console
