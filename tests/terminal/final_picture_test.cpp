// The last picture as written onto the terminal's normal screen at the program end.
#include "terminal/final_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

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
  return Glyphs([](std::uint8_t byte) {
    return Glyph{static_cast<wchar_t>(byte), std::string(1, static_cast<char>(byte))};
  });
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

// What a terminal of `size` shows after `out` (named controls, byte glyphs, no '<' or ',' in the
// text): a clear blanks it,
// a move places the cursor, every other byte is written at the cursor, which moves right.
std::vector<std::string> replay(const std::string& out, TerminalSize size) {
  std::vector<std::string> rows(static_cast<std::size_t>(size.rows),
                                std::string(static_cast<std::size_t>(size.columns), '?'));
  std::size_t row = 0;
  std::size_t column = 0;
  for (std::size_t at = 0; at < out.size();) {
    if (out[at] == '<') {
      const std::size_t end = out.find('>', at);
      const std::string control = out.substr(at + 1, end - at - 1);
      at = end + 1;
      if (control == "clear") {
        for (std::string& r : rows) r.assign(r.size(), ' ');
        row = column = 0;
      } else if (const std::size_t comma = control.find(','); comma != std::string::npos) {
        row = std::stoul(control.substr(0, comma));
        column = std::stoul(control.substr(comma + 1));
      }
      continue;
    }
    rows.at(row).at(column++) = out[at++];
  }
  return rows;
}

// A picture of blanks with `text` at the given places (0-based).
struct Text {
  int row;
  int column;
  std::string text;
};
ScreenPicture picture_with(std::initializer_list<Text> texts) {
  ScreenPicture picture;
  picture.width = 80;
  for (auto& row : picture.cells) row.fill(' ');
  for (const Text& t : texts) {
    for (std::size_t i = 0; i < t.text.size(); ++i) {
      picture.cells[t.row][t.column + i] = static_cast<std::uint8_t>(t.text[i]);
    }
  }
  picture.cursor_row = 2;
  picture.cursor_column = 1;
  return picture;
}

struct SparseCase {
  std::string name;
  ScreenPicture picture;
  int moves_of_text;  // cursor moves before text: one per span written
};

// The terminal ends up showing the picture, yet only its text is written: no blank rows, no
// blank row ends, a long run of blanks inside a row skipped by a move, a short one written.
TEST(FinalPicture, WritesOnlyWhatDiffersFromAClearedScreen) {
  const SparseCase cases[] = {
      {"blank", picture_with({}), 0},
      {"the menu's rows",
       picture_with({{4, 20, "To terminate program"}, {13, 20, "Enter Selection: 0"}}), 2},
      {"a short gap is written", picture_with({{3, 0, "ab"}, {3, 4, "cd"}}), 1},
      {"a long gap is a move", picture_with({{3, 0, "ab"}, {3, 60, "cd"}}), 2},
      {"the last row", picture_with({{24, 70, "end"}}), 1},
  };
  for (const SparseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = final_picture(c.picture, {25, 80}, byte_glyphs(), named_controls());
    const auto moves = std::count(out.begin(), out.end(), ',');
    EXPECT_EQ(moves - 1, c.moves_of_text) << out;  // the last move is the cursor's
    const std::vector<std::string> shown = replay(out, {25, 80});
    for (int row = 0; row < 25; ++row) {
      const auto& cells = c.picture.cells[row];
      EXPECT_EQ(shown[row], std::string(cells.begin(), cells.begin() + 80)) << "row " << row;
    }
  }
}

// The menu after choice 0: what a user sees at the end, in a few dozen bytes, not a page.
TEST(FinalPicture, AMostlyBlankPictureCostsLittle) {
  const ScreenPicture picture = picture_with({{1, 14, "Program to reorganize the KORVENT.DIR"}});
  const std::string out = final_picture(picture, {25, 80}, byte_glyphs(), named_controls());
  EXPECT_EQ(out,
            "<plain><colours><clear><1,14>Program to reorganize the KORVENT.DIR<plain><1,0>"
            "<show><normal shape>");
}

}  // namespace
}  // namespace platform
