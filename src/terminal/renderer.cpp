// The renderer. The curses library is handed only the cells that differ from the picture shown
// last, so an update costs in proportion to what changed; the library then sends the terminal
// those cells. A model cleared since the last update starts from a cleared terminal when that
// is cheaper than changing the old picture cell by cell: the terminal gets one clear and the
// new picture's text, not an erase of every old row.
//
// The cursor's shape is not the library's business: it is written after the update, once the
// library has flushed its output, and again whenever the cursor is made visible, since showing
// the cursor resets its shape on some terminals.
#include "terminal/renderer.h"

#include <curses.h>

#include <algorithm>

#include "terminal/cursor_shape.h"
#include "terminal/terminal_output.h"

namespace platform {
namespace {

constexpr std::uint8_t kBlank = ' ';

// What the library's window holds once erased: every cell blank, as far as `width` reaches.
ScreenPicture blank_like(const ScreenPicture& picture) {
  ScreenPicture blank = picture;
  for (auto& row : blank.cells) std::fill_n(row.begin(), picture.width, kBlank);
  return blank;
}

int cells_differing(const ScreenPicture& a, const ScreenPicture& b) {
  int differing = 0;
  for (int row = 0; row < console::kScreenRows; ++row) {
    for (int column = 0; column < a.width; ++column) {
      if (a.cells[row][column] != b.cells[row][column]) ++differing;
    }
  }
  return differing;
}

}  // namespace

void Renderer::show(const ScreenPicture& picture) {
  if (shown_valid_ && picture == shown_) return;
  const bool visibility_changed = !shown_valid_ || picture.cursor_visible != cursor_visible_;
  if (!shown_valid_ || picture.width != shown_.width) {
    // The window is blank (at the start, or once forgotten) or holds another width's cells.
    werase(stdscr);
    shown_ = blank_like(picture);
  } else if (picture.clears != shown_.clears) {
    const ScreenPicture blank = blank_like(picture);
    if (cells_differing(picture, blank) < cells_differing(picture, shown_)) {
      werase(stdscr);
      clearok(stdscr, TRUE);  // the update begins with the terminal's clear
      shown_ = blank;
    }
  }
  draw_changed_cells(picture);
  shown_ = picture;
  shown_valid_ = true;
  draw_cursor(visibility_changed);
}

void Renderer::forget_terminal() {
  werase(stdscr);
  clearok(curscr, TRUE);
  shown_valid_ = false;
  shape_sent_.reset();
}

void Renderer::draw_changed_cells(const ScreenPicture& picture) {
  for (int row = 0; row < console::kScreenRows; ++row) {
    const auto& now = picture.cells[row];
    const auto& before = shown_.cells[row];
    if (std::equal(now.begin(), now.begin() + picture.width, before.begin())) continue;
    for (int column = 0; column < picture.width; ++column) {
      if (now[column] == before[column]) continue;
      const wchar_t text[2] = {glyphs_.wide[now[column]], L'\0'};
      cchar_t cell;
      setcchar(&cell, text, A_NORMAL, 0, nullptr);
      mvwadd_wch(stdscr, row, column, &cell);  // cells beyond a small terminal are left out
    }
  }
}

// Hidden before the update and shown after it, so the cursor is never seen travelling.
void Renderer::draw_cursor(bool visibility_changed) {
  if (visibility_changed && !shown_.cursor_visible) {
    curs_set(0);
  }
  wmove(stdscr, std::min(shown_.cursor_row, LINES) - 1, std::min(shown_.cursor_column, COLS) - 1);
  wrefresh(stdscr);
  if (visibility_changed && shown_.cursor_visible) {
    curs_set(1);
    shape_sent_.reset();
  }
  cursor_visible_ = shown_.cursor_visible;
  if (shown_.cursor_visible && shape_sent_ != shown_.cursor_shape) {
    shape_sent_ = shown_.cursor_shape;
    if (const std::optional<int> visibility = cursor_visibility_for(shown_.cursor_shape)) {
      curs_set(*visibility);
    } else {
      write_to_terminal(cursor_shape_control(shown_.cursor_shape), terminal_fd_);
    }
  }
}

}  // namespace platform
