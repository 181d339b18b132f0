// The editing keys of a typed answer, one small function per key, reached from one dispatch.
#include "answers/line_editor.h"

#include <algorithm>
#include <cassert>

namespace console {
namespace {

constexpr int kTabStop = 8;

}  // namespace

EditOutcome LineEditor::press(Key key, int screen_column) {
  // A wakeup is no key: the dialogue waits again instead of handing it on.
  assert(key.kind != KeyKind::Wakeup);
  switch (key.kind) {
    case KeyKind::Character:
      return type_character(static_cast<char>(key.ch));
    case KeyKind::Tab:
      return type_tab(screen_column);
    case KeyKind::Enter:
      return accept();
    case KeyKind::Escape:
      return erase_all();
    case KeyKind::Backspace:
      return delete_left();
    case KeyKind::Delete:
      return delete_at_cursor();
    case KeyKind::Left:
      return move_left();
    case KeyKind::Right:
      return move_right();
    case KeyKind::End:
      return move_to_end();
    case KeyKind::CtrlEnd:
      return erase_to_end();
    case KeyKind::Insert:
      return toggle_insert();
    case KeyKind::CtrlC:
      return request_break();
    case KeyKind::Refused:
      return EditOutcome::Refused;
    case KeyKind::Wakeup:
      break;  // not reached, see above
  }
  return EditOutcome::Editing;
}

std::size_t LineEditor::length_after_typing(std::size_t count) const {
  if (state_.insert_mode) return state_.text.size() + count;
  return std::max(state_.text.size(), state_.cursor + count);
}

void LineEditor::put_at_cursor(char ch) {
  if (state_.insert_mode || state_.cursor == state_.text.size()) {
    state_.text.insert(state_.cursor, 1, ch);
  } else {
    state_.text[state_.cursor] = ch;
  }
  ++state_.cursor;
}

// The answer's length cap is checked here and in type_tab, where characters enter the text.
EditOutcome LineEditor::type_character(char ch) {
  if (length_after_typing(1) > kMaxAnswerLength) return EditOutcome::Refused;
  put_at_cursor(ch);
  return EditOutcome::Editing;
}

// Blanks up to the screen's next tab stop (columns 1, 9, 17, ...); the whole Tab is refused when
// the blanks would bring the answer to the cap or beyond, rather than typing some of them.
EditOutcome LineEditor::type_tab(int screen_column) {
  const std::size_t blanks = static_cast<std::size_t>(kTabStop - (screen_column - 1) % kTabStop);
  if (length_after_typing(blanks) >= kMaxAnswerLength) return EditOutcome::Refused;
  for (std::size_t i = 0; i < blanks; ++i) put_at_cursor(' ');
  return EditOutcome::Editing;
}

EditOutcome LineEditor::accept() {
  state_.insert_mode = false;
  return EditOutcome::Accepted;
}

EditOutcome LineEditor::erase_all() {
  state_.text.clear();
  state_.cursor = 0;
  state_.insert_mode = false;
  return EditOutcome::Editing;
}

EditOutcome LineEditor::delete_left() {
  if (state_.cursor == 0) return EditOutcome::Editing;
  --state_.cursor;
  state_.text.erase(state_.cursor, 1);
  return EditOutcome::Editing;
}

EditOutcome LineEditor::delete_at_cursor() {
  if (state_.cursor < state_.text.size()) state_.text.erase(state_.cursor, 1);
  return EditOutcome::Editing;
}

EditOutcome LineEditor::move_left() {
  if (state_.cursor > 0) --state_.cursor;
  state_.insert_mode = false;
  return EditOutcome::Editing;
}

EditOutcome LineEditor::move_right() {
  if (state_.cursor < state_.text.size()) ++state_.cursor;
  state_.insert_mode = false;
  return EditOutcome::Editing;
}

EditOutcome LineEditor::move_to_end() {
  state_.cursor = state_.text.size();
  state_.insert_mode = false;
  return EditOutcome::Editing;
}

EditOutcome LineEditor::erase_to_end() {
  state_.text.erase(state_.cursor);
  state_.insert_mode = false;
  return EditOutcome::Editing;
}

EditOutcome LineEditor::toggle_insert() {
  state_.insert_mode = !state_.insert_mode;
  return EditOutcome::Editing;
}

EditOutcome LineEditor::request_break() {
  state_.insert_mode = false;
  return EditOutcome::Break;
}

}  // namespace console
