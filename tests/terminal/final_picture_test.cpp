// The last picture as written onto the terminal's normal screen at the program end.
#include "terminal/final_picture.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Controls that name themselves, and glyphs that are the bytes, so the text reads plainly.
FinalPictureControls named_controls() {
  FinalPictureControls controls;
  controls.plain = "<plain>";
  controls.colours = "<colours>";
  controls.clear = "<clear>";
  controls.move_to = [](int row, int column) {
    return "<" + std::to_string(row) + "," + std::to_string(column) + ">";
  };
  controls.show_cursor = "<show>";
  controls.normal_shape = "<normal shape>";
  return controls;
}

Glyphs byte_glyphs() {
  Glyphs glyphs;
  for (int byte = 0; byte < 256; ++byte)
    glyphs.text[byte] = std::string(1, static_cast<char>(byte));
  return glyphs;
}

// Row r holds the letter 'a' + r in every cell.
ScreenPicture lettered_picture(int width, int cursor_row, int cursor_column) {
  ScreenPicture picture;
  picture.width = width;
  for (int row = 0; row < console::kScreenRows; ++row) {
    picture.cells[row].fill(static_cast<std::uint8_t>('a' + row));
  }
  picture.cursor_row = cursor_row;
  picture.cursor_column = cursor_column;
  return picture;
}

// The text written for row `row` (0-based): what follows its move and precedes the next control.
std::string row_text(const std::string& out, int row) {
  const std::string move = "<" + std::to_string(row) + ",0>";
  const std::size_t at = out.find(move);
  if (at == std::string::npos) return "(not written)";
  const std::size_t start = at + move.size();
  return out.substr(start, out.find('<', start) - start);
}

struct SizeCase {
  TerminalSize terminal;
  int width;
  int rows_written;
  std::string last_row;  // the text of the last row written
  std::string cursor;    // the final move of the cursor
};

TEST(FinalPicture, EveryRowTheTerminalHasRoomForThenTheCursorInItsNormalShape) {
  const SizeCase cases[] = {
      // The bottom right cell is left out where the picture reaches it.
      {{25, 80}, 80, 25, std::string(79, 'y'), "<24,9>"},
      {{26, 80}, 80, 25, std::string(80, 'y'), "<24,9>"},
      {{25, 100}, 80, 25, std::string(80, 'y'), "<24,9>"},
      {{24, 40}, 80, 24, std::string(39, 'x'), "<23,9>"},
      {{30, 60}, 40, 25, std::string(40, 'y'), "<24,9>"},
  };
  for (const SizeCase& c : cases) {
    const std::string out = final_picture(lettered_picture(c.width, 25, 10), c.terminal,
                                          byte_glyphs(), named_controls());
    SCOPED_TRACE(std::to_string(c.terminal.rows) + "x" + std::to_string(c.terminal.columns));
    EXPECT_EQ(out.rfind("<plain><colours><clear><0,0>", 0), 0U) << out.substr(0, 40);
    EXPECT_EQ(row_text(out, 0), std::string(std::min(c.width, c.terminal.columns), 'a'));
    EXPECT_EQ(row_text(out, c.rows_written - 1), c.last_row);
    EXPECT_EQ(row_text(out, c.rows_written), "(not written)");
    EXPECT_TRUE(out.ends_with("<plain>" + c.cursor + "<show><normal shape>")) << out;
  }
}

TEST(FinalPicture, TheCursorStaysOnATerminalSmallerThanTheModel) {
  const std::string out =
      final_picture(lettered_picture(80, 25, 80), {24, 40}, byte_glyphs(), named_controls());
  EXPECT_TRUE(out.ends_with("<23,39><show><normal shape>")) << out;
}

TEST(FinalPicture, WithoutAShapeControlTheShapeIsLeftAlone) {
  FinalPictureControls controls = named_controls();
  controls.normal_shape.clear();
  controls.colours.clear();
  const std::string out =
      final_picture(lettered_picture(80, 3, 1), {25, 80}, byte_glyphs(), controls);
  EXPECT_EQ(out.rfind("<plain><clear><0,0>", 0), 0U);
  EXPECT_TRUE(out.ends_with("<plain><2,0><show>")) << out;
}

}  // namespace
}  // namespace platform
