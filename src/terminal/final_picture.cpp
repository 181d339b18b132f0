// The last picture for the normal screen.
#include "terminal/final_picture.h"

#include <curses.h>

#include <algorithm>

#include "terminal/cursor_shape.h"
#include "terminal/terminfo.h"

namespace platform {

FinalPictureControls terminal_controls(bool colours) {
  FinalPictureControls controls;
  controls.plain = terminfo::control("sgr0");
  if (colours) {
    controls.colours =
        terminfo::control("setaf", COLOR_WHITE) + terminfo::control("setab", COLOR_BLACK);
  }
  controls.clear = terminfo::control("clear");
  controls.move_to = [](int row, int column) { return terminfo::control("cup", row, column); };
  controls.show_cursor = terminfo::control("cnorm");
  controls.normal_shape = default_cursor_shape_control();
  return controls;
}

std::string final_picture(const ScreenPicture& picture, TerminalSize terminal, const Glyphs& glyphs,
                          const FinalPictureControls& controls) {
  std::string out = controls.plain + controls.colours + controls.clear;
  const int rows = std::min(console::kScreenRows, terminal.rows);
  const int columns = std::min(picture.width, terminal.columns);
  for (int row = 0; row < rows; ++row) {
    out += controls.move_to(row, 0);
    for (int column = 0; column < columns; ++column) {
      if (row == terminal.rows - 1 && column == terminal.columns - 1) break;
      out += glyphs.text[picture.cells[row][column]];
    }
  }
  out += controls.plain;
  out += controls.move_to(std::min(picture.cursor_row, terminal.rows) - 1,
                          std::min(picture.cursor_column, terminal.columns) - 1);
  out += controls.show_cursor;
  out += controls.normal_shape;
  return out;
}

}  // namespace platform
