// Where the characters of the answer being typed stand on the screen. They are written like any
// other screen output, so a long answer wraps after the last column and scrolls rows 1-24; the
// positions follow every scroll, so that later edits are drawn where the answer now stands.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "answers/line_editor.h"
#include "output/screen.h"

namespace console {

class AnswerEcho {
 public:
  // The answer starts at the screen's cursor.
  explicit AnswerEcho(Screen& screen);

  // Brings the screen up to the edited text: cells that changed are written, cells the text no
  // longer covers are blanked, and the cursor goes where the edit cursor stands. Cells the
  // answer has not reached yet keep whatever the screen showed there before.
  void show(const EditState& state);

  // The screen column (from 1) of the answer's character `index`, or of the place after it.
  int column_of(std::size_t index) const;

 private:
  struct CellPosition {
    int row;
    int column;
  };

  void write_cell(std::size_t index, char ch);
  void follow_scroll();
  void place_cursor(std::size_t index);

  Screen& screen_;
  std::vector<CellPosition> positions_;  // every cell laid out so far, and the one after them
  std::string shown_;                    // the answer as the screen shows it now
};

}  // namespace console
