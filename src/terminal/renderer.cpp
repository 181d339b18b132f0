// The renderer. Every cell of a new picture goes into the curses window, and the library sends
// the terminal only what differs from what it shows: that is the one cell comparison. A second
// one of our own, writing only the cells that changed since the last picture, saved nothing:
// the terminal got the same bytes for every step the benchmark measures, since the library
// drops unchanged cells anyway. What stays is the check that a picture equal to the last one
// needs nothing done at all, so that showing the screen before each slow step is free.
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

void Renderer::show(const ScreenPicture& picture) {
  if (shown_valid_ && picture == shown_) return;
  const bool visibility_changed = !shown_valid_ || picture.cursor_visible != cursor_visible_;
  shown_ = picture;
  shown_valid_ = true;
  draw_cells();
  draw_cursor(visibility_changed);
}

void Renderer::forget_terminal() {
  werase(stdscr);
  clearok(curscr, TRUE);
  shown_valid_ = false;
  shape_sent_.reset();
}

void Renderer::draw_cells() {
  for (int row = 0; row < console::kScreenRows; ++row) {
    for (int column = 0; column < shown_.width; ++column) {
      const wchar_t text[2] = {glyphs_.wide[shown_.cells[row][column]], L'\0'};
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
