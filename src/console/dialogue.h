// The keyboard dialogue: the prompt, the answer typed and edited on the screen, the asking again
// ("?Redo from start") until the answer can be taken as a whole number or a text, the error
// tone of the editing, and the Break check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "answers/keys.h"
#include "console/break_request.h"
#include "console/presenter.h"
#include "console/speaker.h"
#include "output/screen.h"

namespace console {

struct DialogueDevices {
  KeySource& keys;
  Speaker& speaker;
  BreakRequest& break_request;
};

class Dialogue {
 public:
  Dialogue(Screen& screen, Presenter& presenter, DialogueDevices devices);
  Dialogue(const Dialogue&) = delete;
  Dialogue& operator=(const Dialogue&) = delete;

  // The prompt, "? " unless suppressed, the typed answer with its editing keys, the optional
  // line end, and "?Redo from start" (after "Overflow" for a number out of range) until the
  // answer is acceptable.
  std::int16_t read_number(std::string_view prompt, bool question_mark, bool line_end_after);
  std::string read_text(std::string_view prompt, bool question_mark, bool line_end_after);

  // Acts on a pending Break request: a line end from the cursor's row, "*Break*", then the
  // program end (throws trap::ProgramEnd). Returns when no request is pending.
  void break_check();
  // 1000 Hz then 500 Hz, one tick each; the answer editing's refusal.
  void error_tone();

 private:
  // Reads one typed line through the line editor, Break checks at every key wait included.
  std::string read_line();
  // Every wait for a key begins with the Break check; a wakeup only leads to the check again.
  Key next_key();
  // The dialogue's own texts (prompt, "? ", messages) at the cursor, without the line fit rule.
  void write_at_cursor(std::string_view text);
  template <typename Parse>
  auto read_answer(std::string_view prompt, bool question_mark, bool line_end_after, Parse parse);

  Screen& screen_;
  Presenter& presenter_;
  DialogueDevices devices_;
};

}  // namespace console
