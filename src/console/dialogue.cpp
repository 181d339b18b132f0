// The keyboard dialogue: the prompt, the answer typed and edited on the screen, and the asking
// again ("?Redo from start") until the answer can be taken as a whole number or a text.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/answer_parser.h"
#include "console/console.h"
#include "console/line_editor.h"

namespace console {
namespace {

struct CellPosition {
  int row;
  int column;
};

// Where the characters of the answer being typed stand on the screen. They are written like any
// other screen output, so a long answer wraps after the last column and scrolls rows 1-24; the
// positions follow every scroll, so that later edits are drawn where the answer now stands.
class AnswerEcho {
 public:
  explicit AnswerEcho(Screen& screen)
      : screen_(screen), positions_{{screen.cursor_row(), screen.cursor_column()}} {}

  // Brings the screen up to the edited text: cells that changed are written, cells the text no
  // longer covers are blanked, and the cursor goes where the edit cursor stands. Cells the
  // answer has not reached yet keep whatever the screen showed there before.
  void show(const EditState& state) {
    const std::size_t extent = std::max(state.text.size(), shown_.size());
    for (std::size_t i = 0; i < extent; ++i) {
      const char wanted = i < state.text.size() ? state.text[i] : ' ';
      if (i < shown_.size() && shown_[i] == wanted) continue;
      write_cell(i, wanted);
    }
    shown_ = state.text;
    place_cursor(state.cursor);
  }

  int column_of(std::size_t index) const { return positions_.at(index).column; }

  // The cursor right after the last character typed.
  void place_cursor_at_end() { place_cursor(shown_.size()); }

 private:
  // Cells are written in order, so a cell is either laid out already or the next one to be.
  // A cell laid out before is redrawn in place: only the first writing of a cell moves on to the
  // next one, so redrawing the last cell of row 24 or 25 does not scroll the screen again.
  void write_cell(std::size_t index, char ch) {
    assert(index < positions_.size());
    if (index + 1 < positions_.size()) {
      const CellPosition& position = positions_[index];
      screen_.set_picture(position.row, position.column, static_cast<std::uint8_t>(ch));
      return;
    }
    place_cursor(index);
    const bool scrolls =
        screen_.cursor_column() == screen_.width() && screen_.cursor_row() >= kScrollingRows;
    screen_.put_picture(static_cast<std::uint8_t>(ch));
    if (scrolls) follow_scroll();
    if (index + 1 == positions_.size()) {
      positions_.push_back({screen_.cursor_row(), screen_.cursor_column()});
    }
  }

  // Rows 1-24 moved up by one; row 25 stays. An answer of at most 255 characters spans far
  // fewer than 24 rows, so its first cell never leaves the screen.
  void follow_scroll() {
    for (CellPosition& position : positions_) {
      if (position.row > kScrollingRows) continue;
      --position.row;
      assert(position.row >= 1);
    }
  }

  void place_cursor(std::size_t index) {
    const CellPosition& position = positions_.at(index);
    screen_.move_cursor(position.row, position.column);
  }

  Screen& screen_;
  std::vector<CellPosition> positions_;  // every cell laid out so far, and the one after them
  std::string shown_;                    // the answer as the screen shows it now
};

void show_typing_cursor(Screen& screen, bool insert_mode) {
  screen.set_cursor_shape(insert_mode ? CursorShape::HalfBlock : CursorShape::Underline);
  screen.set_cursor_visible(true);
}

// Typing is over (accepted, or ended by a Break): whatever follows is written after the whole
// answer, wherever the cursor stood in it, and the cursor is hidden again.
void end_typing(Screen& screen, AnswerEcho& echo) {
  echo.place_cursor_at_end();
  screen.set_cursor_visible(false);
  screen.set_cursor_shape(CursorShape::Underline);
}

// Every wait for a key begins with the Break check, so a Break request raised before or during
// the wait is acted upon at once; a wakeup without a key only leads to the check again.
Key next_key(Console& console, const ConsoleDevices& devices, AnswerEcho& echo) {
  for (;;) {
    // The request is looked at once only: one set after this point wakes the wait below.
    if (devices.break_request.is_set()) {
      end_typing(console.screen(), echo);
      console.break_check();
    }
    console.present();
    const Key key = devices.keys.wait_key();
    if (key.kind != KeyKind::Wakeup) return key;
  }
}

}  // namespace

void Console::write_at_cursor(std::string_view text) {
  for (char ch : text) screen_.put(static_cast<std::uint8_t>(ch));
}

std::string Console::read_line() {
  LineEditor editor;
  AnswerEcho echo(screen_);
  for (;;) {
    show_typing_cursor(screen_, editor.state().insert_mode);
    const Key key = next_key(*this, devices_, echo);
    const EditOutcome outcome = editor.press(key, echo.column_of(editor.state().cursor));
    echo.show(editor.state());
    switch (outcome) {
      case EditOutcome::Editing:
        break;
      case EditOutcome::Refused:
        error_tone();
        break;
      case EditOutcome::Accepted:
        end_typing(screen_, echo);
        return editor.state().text;
      case EditOutcome::Break:
        // Ctrl+C is the Break request, acted upon at once.
        end_typing(screen_, echo);
        devices_.break_request.set();
        break_check();
        break;
    }
  }
}

template <typename Parse>
auto Console::read_answer(std::string_view prompt, bool question_mark, bool line_end_after,
                          Parse parse) {
  for (;;) {
    write_at_cursor(prompt);
    if (question_mark) write_at_cursor("? ");
    const std::string typed = read_line();
    if (line_end_after) screen_.line_end();
    if (auto answer = parse(typed)) return *answer;
    write_at_cursor("?Redo from start");
    screen_.line_end();
  }
}

std::int16_t Console::read_number(std::string_view prompt, bool question_mark,
                                  bool line_end_after) {
  return read_answer(prompt, question_mark, line_end_after,
                     [this](std::string_view typed) -> std::optional<std::int16_t> {
                       const NumberAnswer answer = parse_number_answer(typed);
                       if (answer.status == AnswerStatus::Overflow) {
                         write_at_cursor("Overflow");
                         screen_.line_end();
                       }
                       if (answer.status != AnswerStatus::Accepted) return std::nullopt;
                       return answer.value;
                     });
}

std::string Console::read_text(std::string_view prompt, bool question_mark, bool line_end_after) {
  return read_answer(prompt, question_mark, line_end_after, parse_text_answer);
}

}  // namespace console
