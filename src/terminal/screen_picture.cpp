// Copying the screen model's picture.
#include "terminal/screen_picture.h"

namespace platform {

// Copies the screen model into a separate picture, which the renderer can compare with the one it
// showed last.
ScreenPicture picture_of(const console::Screen& screen) {
  ScreenPicture picture;
  picture.width = screen.width();
  for (int row = 1; row <= console::kScreenRows; ++row) {
    for (int column = 1; column <= picture.width; ++column) {
      picture.cells[row - 1][column - 1] = screen.cell(row, column);
    }
  }
  // The cursor stays counted from 1, unlike the cells; whoever moves it subtracts 1.
  picture.cursor_row = screen.cursor_row();
  picture.cursor_column = screen.cursor_column();
  picture.cursor_visible = screen.cursor_visible();
  picture.cursor_shape = screen.cursor_shape();
  return picture;
}

}  // namespace platform
