// The text screen: 25 rows of 80 (or 40) cells holding code page 437 bytes, the cursor, and the
// writer that applies the screen's output rules. Nothing else changes the cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "output/line_sink.h"

namespace console {

inline constexpr int kScreenRows = 25;
inline constexpr int kScrollingRows = 24;  // row 25 never scrolls
inline constexpr int kMaxColumns = 80;

enum class CursorShape { Underline, HalfBlock };

// What the screen rings for code 7. The screen knows no more of the bell than this.
class Bell {
 public:
  virtual void ring() = 0;

 protected:
  ~Bell() = default;
};

class Screen final : public LineSink {
 public:
  // Code 7 written to the screen rings `bell`; a screen without one writes nothing for it.
  explicit Screen(int width = kMaxColumns, Bell* bell = nullptr);

  // The line width of the text mode found at start-up: 80 or 40.
  void set_width(int width);
  int width() const override { return width_; }
  int used() const override { return cursor_column_ - 1; }

  // Rows and columns count from 1.
  std::uint8_t cell(int row, int column) const;
  // The row's cells as bytes, all `width()` of them (for tests and renderers).
  std::string row_text(int row) const;
  // The row's cells, all kMaxColumns of them (those beyond `width()` blank), for a fast copy.
  const std::array<std::uint8_t, kMaxColumns>& row_cells(int row) const {
    return cells_[static_cast<std::size_t>(row - 1)];
  }
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }

  bool cursor_visible() const { return cursor_visible_; }
  CursorShape cursor_shape() const { return cursor_shape_; }
  void set_cursor_visible(bool visible);
  void set_cursor_shape(CursorShape shape);

  // Counts the changes of the cells and the cursor: a screen whose revision is the one seen last
  // shows what it showed then, so there is nothing to bring up to date.
  std::uint64_t revision() const { return revision_; }
  // Counts the clears (a form feed's too): a display that sees it grow may start from a blank
  // terminal rather than change the old picture cell by cell.
  std::uint64_t clears() const { return clears_; }

  // Blanks all 25 rows; cursor to row 1, column 1.
  void clear();
  // Failure 5 "Illegal function call" outside rows 1-25 or columns 1-width.
  void move_cursor(int row, int column);
  // A character under the table of control codes (7, 9, 10, 13, 12, 28, 29; others: picture).
  void put(std::uint8_t ch) override;
  // The character's picture in the cursor's cell whatever its code; the cursor moves on as for
  // any written character (wrap, scroll).
  void put_picture(std::uint8_t ch);
  // The character's picture in one cell; the cursor does not move, nothing wraps or scrolls.
  void set_picture(int row, int column, std::uint8_t ch);
  // Cursor to column 1 of the next row, scrolling rows 1-24 when it leaves row 24 or 25.
  void line_end() override;
  // Rows 1-24 up by one: row 1 is lost, row 24 becomes blank; the cursor does not move.
  void scroll_up();

 private:
  void next_row();
  void advance();
  void step_back();
  void write_tab();

  int width_;
  std::array<std::array<std::uint8_t, kMaxColumns>, kScreenRows> cells_{};
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool cursor_visible_ = false;
  CursorShape cursor_shape_ = CursorShape::Underline;
  std::uint64_t revision_ = 0;
  std::uint64_t clears_ = 0;
  Bell* bell_;
};

}  // namespace console
