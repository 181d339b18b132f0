// Fuzzes the typing of answers through the console's dialogue: arbitrary keys at an arbitrary
// place on the screen. A shadow editor takes the same keys, and at every key wait the screen
// must show its text where the answer stands, blanks where deleted text stood, and the cursor
// at its place; the text stays within 255 characters with the cursor inside it.
#include <array>
#include <cstdint>
#include <string>

#include "answers/line_editor.h"
#include "console/console.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_keys.h"
#include "output/screen.h"
#include "support/fakes.h"
#include "trap/failure.h"

namespace {

using console::EditOutcome;
using console::KeyKind;
using console::kMaxAnswerLength;
using console::Screen;

struct Position {
  int row;
  int column;
};

// The keys after which insert mode is off.
bool ends_insert_mode(KeyKind kind) {
  switch (kind) {
    case KeyKind::Enter:
    case KeyKind::Escape:
    case KeyKind::CtrlEnd:
    case KeyKind::End:
    case KeyKind::Left:
    case KeyKind::Right:
    case KeyKind::CtrlC:
      return true;
    default:
      return false;
  }
}

void check_edit(const console::EditState& before, const console::EditState& after, console::Key key,
                EditOutcome outcome) {
  fuzzing::expect(after.cursor <= after.text.size(), "the cursor stays within the text");
  fuzzing::expect(after.text.size() <= kMaxAnswerLength, "an answer holds at most 255 characters");
  if (ends_insert_mode(key.kind)) fuzzing::expect(!after.insert_mode, "the key ends insert mode");
  if (key.kind == KeyKind::Refused) {
    fuzzing::expect(outcome == EditOutcome::Refused, "the key is refused");
  }
  if (outcome == EditOutcome::Refused) {
    fuzzing::expect(after.text == before.text && after.cursor == before.cursor,
                    "a refused key changes nothing");
  }
  if (key.kind == KeyKind::Character && outcome == EditOutcome::Refused) {
    fuzzing::expect(before.text.size() == kMaxAnswerLength,
                    "a character is refused only when the answer is full");
  }
  if (key.kind == KeyKind::Character && outcome != EditOutcome::Refused) {
    fuzzing::expect(after.cursor == before.cursor + 1, "a character moves the cursor on");
    fuzzing::expect(after.text[before.cursor] == static_cast<char>(key.ch),
                    "a character stands where the cursor stood");
  }
}

// Feeds the console the fuzzer's keys and keeps a shadow editor in step with its dialogue.
class ShadowedKeys final : public console::KeySource {
 public:
  ShadowedKeys(fuzzing::InputReader& input, console::BreakRequest& request)
      : input_(input), request_(request) {}

  void watch(const Screen& screen) { screen_ = &screen; }

  console::Key wait_key() override {
    if (new_answer_) start_answer();
    check_screen();
    const std::optional<fuzzing::FuzzKey> next = fuzzing::next_key(input_);
    if (!next || next->break_request) {
      request_.set();
      return console::Key{console::KeyKind::Wakeup};
    }
    // A wakeup is no key: the dialogue waits again without editing.
    if (next->key.kind == console::KeyKind::Wakeup) return next->key;
    const console::EditState before = editor_.state();
    const EditOutcome outcome = editor_.press(next->key, screen_->cursor_column());
    check_edit(before, editor_.state(), next->key, outcome);
    if (outcome == EditOutcome::Accepted) new_answer_ = true;
    longest_ = std::max(longest_, editor_.state().text.size());
    return next->key;
  }

 private:
  // A new answer starts where the cursor stands at its first key wait. Its cells can be checked
  // exactly only while the longest answer could not reach row 25 or make the screen scroll.
  void start_answer() {
    editor_ = console::LineEditor{};
    new_answer_ = false;
    longest_ = 0;
    start_ = {screen_->cursor_row(), screen_->cursor_column()};
    exact_ = position_of(kMaxAnswerLength).row <= console::kScrollingRows;
  }

  Position position_of(std::size_t index) const {
    const int offset = start_.column - 1 + static_cast<int>(index);
    return {start_.row + offset / screen_->width(), offset % screen_->width() + 1};
  }

  void check_screen() const {
    fuzzing::expect(screen_->cursor_row() >= 1 && screen_->cursor_row() <= console::kScreenRows &&
                        screen_->cursor_column() >= 1 &&
                        screen_->cursor_column() <= screen_->width(),
                    "the cursor is on the screen");
    if (!exact_) return;
    const std::string& text = editor_.state().text;
    for (std::size_t i = 0; i < longest_; ++i) {
      const Position at = position_of(i);
      const char shown = static_cast<char>(screen_->cell(at.row, at.column));
      fuzzing::expect(shown == (i < text.size() ? text[i] : ' '),
                      "the screen shows the answer as edited");
    }
    const Position cursor = position_of(editor_.state().cursor);
    fuzzing::expect(
        screen_->cursor_row() == cursor.row && screen_->cursor_column() == cursor.column,
        "the screen's cursor stands at the edit cursor");
    fuzzing::expect(screen_->cursor_visible(), "the cursor shows while an answer is typed");
  }

  fuzzing::InputReader& input_;
  console::BreakRequest& request_;
  const Screen* screen_ = nullptr;
  console::LineEditor editor_;
  bool new_answer_ = true;
  bool exact_ = false;
  Position start_{1, 1};
  std::size_t longest_ = 0;  // the most characters this answer has shown
};

// Every cell of rows 1-24 holds a mark, so that blanked cells can be told from untouched ones.
void fill_screen(Screen& screen) {
  for (int row = 1; row <= console::kScrollingRows; ++row) {
    for (int column = 1; column <= screen.width(); ++column) {
      if (row == console::kScrollingRows && column == screen.width()) return;  // would scroll
      screen.move_cursor(row, column);
      screen.put_picture('.');
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::InputReader input(data, size);
  const std::uint8_t layout = input.byte();
  const int width = (layout & 1) != 0 ? 40 : 80;
  const bool question_mark = (layout & 2) != 0;
  const bool line_end_after = (layout & 4) != 0;
  const int row = input.byte() % console::kScreenRows + 1;
  const int column = input.byte() % width + 1;

  testing_support::FakeDisplay display;
  console::BreakRequest break_request;
  ShadowedKeys keys(input, break_request);
  testing_support::RecordingSpeaker speaker;
  testing_support::FakePrinterPort printer;
  console::Console console({display, keys, speaker, printer, break_request});
  console.start_up(width);
  keys.watch(console.screen());
  fill_screen(console.screen());
  console.screen().move_cursor(row, column);

  try {
    for (;;) console.read_text("", question_mark, line_end_after);
  } catch (const trap::ProgramEnd&) {
    // The keys ran out, or a Break: the dialogue ended the way the program ends.
  }
  const Screen& screen = console.screen();
  if (row < console::kScreenRows) {
    fuzzing::expect(screen.row_text(console::kScreenRows) == std::string(width, ' '),
                    "row 25 is never written by scrolling output");
  }
  return 0;
}
