// The keyboard dialogue: prompts, the typed answer, the asking again, and the Break check.
#include "console/dialogue.h"

#include <optional>

#include "answers/answer_parser.h"
#include "answers/line_editor.h"
#include "console/answer_echo.h"
#include "trap/failure.h"

namespace console {
namespace {

constexpr int kErrorHighHz = 1000;
constexpr int kErrorLowHz = 500;
constexpr int kErrorTicks = 1;
constexpr std::string_view kBreakText = "*Break*";

void show_typing_cursor(Screen& screen, bool insert_mode) {
  screen.set_cursor_shape(insert_mode ? CursorShape::HalfBlock : CursorShape::Underline);
  screen.set_cursor_visible(true);
}

// Typing is over (accepted, or ended by a Break): the cursor stays where it stood in the answer,
// so whatever follows is written from there, and it is hidden again.
void end_typing(Screen& screen) {
  screen.set_cursor_visible(false);
  screen.set_cursor_shape(CursorShape::Underline);
}

}  // namespace

Dialogue::Dialogue(Screen& screen, Presenter& presenter, DialogueDevices devices)
    : screen_(screen), presenter_(presenter), devices_(devices) {}

void Dialogue::break_check() {
  if (!devices_.break_request.take()) return;
  screen_.line_end();
  // Not an item: the message is not moved to fit the line.
  write_at_cursor(kBreakText);
  throw trap::ProgramEnd{};
}

void Dialogue::error_tone() {
  presenter_.present();
  devices_.speaker.tone(kErrorHighHz, kErrorTicks);
  devices_.speaker.tone(kErrorLowHz, kErrorTicks);
}

void Dialogue::write_at_cursor(std::string_view text) {
  for (char ch : text) screen_.put(static_cast<std::uint8_t>(ch));
}

Key Dialogue::next_key() {
  for (;;) {
    // The request is looked at once only: one set after this point wakes the wait below.
    if (devices_.break_request.is_set()) {
      end_typing(screen_);
      break_check();
    }
    presenter_.present();
    const Key key = devices_.keys.wait_key();
    if (key.kind != KeyKind::Wakeup) return key;
  }
}

std::string Dialogue::read_line() {
  LineEditor editor;
  AnswerEcho echo(screen_);
  for (;;) {
    show_typing_cursor(screen_, editor.state().insert_mode);
    const Key key = next_key();
    const EditOutcome outcome = editor.press(key, echo.column_of(editor.state().cursor));
    echo.show(editor.state());
    switch (outcome) {
      case EditOutcome::Editing:
        break;
      case EditOutcome::Refused:
        error_tone();
        break;
      case EditOutcome::Accepted:
        end_typing(screen_);
        return editor.state().text;
      case EditOutcome::Break:
        // Ctrl+C is the Break request, acted upon at once.
        end_typing(screen_);
        devices_.break_request.set();
        break_check();
        break;
    }
  }
}

template <typename Parse>
auto Dialogue::read_answer(std::string_view prompt, bool question_mark, bool line_end_after,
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

std::int16_t Dialogue::read_number(std::string_view prompt, bool question_mark,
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

std::string Dialogue::read_text(std::string_view prompt, bool question_mark, bool line_end_after) {
  return read_answer(prompt, question_mark, line_end_after, parse_text_answer);
}

}  // namespace console
