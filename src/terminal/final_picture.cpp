// The last picture for the normal screen.
#include "terminal/final_picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "rendering/terminfo.h"

namespace platform {

FinalPictureControls terminal_controls(std::string colours, std::string normal_shape) {
  FinalPictureControls controls;
  controls.plain = terminfo::control("sgr0");
  controls.colours = std::move(colours);
  controls.clear = terminfo::control("clear");
  controls.move_to = [](int row, int column) { return terminfo::control("cup", row, column); };
  controls.show_cursor = terminfo::control("cnorm");
  controls.normal_shape = std::move(normal_shape);
  return controls;
}

namespace {

constexpr auto kRowOfSpaces = [] {
  std::array<std::uint8_t, console::kMaxColumns> row{};
  row.fill(' ');
  return row;
}();

// Row `row` onto a cleared terminal: its text from the first cell that is not blank to the
// last, a run of blanks inside it written as blanks or skipped by a cursor move, whichever is
// shorter; nothing for a blank row.
void write_row(std::string& out, const ScreenPicture& picture, int row, int end,
               const Glyphs& glyphs, const FinalPictureControls& controls) {
  // Most rows hold only spaces, seen in one comparison; in the others too the space is asked
  // first, most of their cells holding it.
  const auto& cells = picture.cells[row];
  if (std::equal(cells.begin(), cells.begin() + end, kRowOfSpaces.begin())) return;
  const auto blank = [&](int column) {
    const std::uint8_t byte = cells[column];
    if (byte == ' ') return true;
    const std::string& text = glyphs.text(byte);
    return text.size() == 1 && text.front() == ' ';
  };
  int column = 0;
  bool moved = false;
  while (column < end) {
    int next = column;
    while (next < end && blank(next)) ++next;
    if (next == end) return;  // the rest of the row is blank, as the clear left it
    const std::string move = controls.move_to(row, next);
    const int gap = next - column;
    if (!moved || static_cast<std::size_t>(gap) > move.size()) {
      out += move;
    } else {
      out.append(static_cast<std::size_t>(gap), ' ');
    }
    moved = true;
    for (column = next; column < end && !blank(column); ++column) {
      out += glyphs.text(cells[column]);
    }
  }
}

}  // namespace

std::string final_picture(const ScreenPicture& picture, TerminalSize terminal, const Glyphs& glyphs,
                          const FinalPictureControls& controls) {
  std::string out = controls.plain + controls.colours + controls.clear;
  const int rows = std::min(console::kScreenRows, terminal.rows);
  const int columns = std::min(picture.width, terminal.columns);
  for (int row = 0; row < rows; ++row) {
    const bool last_cell_is_the_terminals = row == terminal.rows - 1 && columns == terminal.columns;
    write_row(out, picture, row, last_cell_is_the_terminals ? columns - 1 : columns, glyphs,
              controls);
  }
  out += controls.plain;
  out += controls.move_to(std::min(picture.cursor_row, terminal.rows) - 1,
                          std::min(picture.cursor_column, terminal.columns) - 1);
  out += controls.show_cursor;
  out += controls.normal_shape;
  return out;
}

}  // namespace platform
