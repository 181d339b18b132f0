// Copying the screen model's picture.
#include "rendering/screen_picture.h"

#include <algorithm>

namespace platform {

// Copies the screen by value, so a picture can still be compared with a later one after the screen
// has changed.
ScreenPicture picture_of(const console::Screen& screen) {
  ScreenPicture picture;
  picture.width = screen.width();
  for (int row = 1; row <= console::kScreenRows; ++row) {
    const auto& cells = screen.row_cells(row);
    // Row 1 of the screen lands in cells[0], while the cursor below stays 1-based.
    std::copy_n(cells.begin(), picture.width, picture.cells[row - 1].begin());
  }
  picture.cursor_row = screen.cursor_row();
  picture.cursor_column = screen.cursor_column();
  picture.cursor_visible = screen.cursor_visible();
  picture.cursor_shape = screen.cursor_shape();
  picture.clears = screen.clears();
  return picture;
}

}  // namespace platform
