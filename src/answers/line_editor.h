// The editing of one typed answer: the text, the cursor in it and insert mode, changed key by
// key. Editing never draws; the dialogue shows the state after every key.
#pragma once

#include <cstddef>
#include <string>

#include "answers/keys.h"

namespace console {

// The longest answer that can be typed.
inline constexpr std::size_t kMaxAnswerLength = 255;

struct EditState {
  std::string text;          // the answer as typed so far
  std::size_t cursor = 0;    // where the next character goes: 0 to text.size()
  bool insert_mode = false;  // characters push the rest right instead of replacing it
};

// What the dialogue does after a key.
enum class EditOutcome {
  Editing,   // go on reading keys
  Refused,   // nothing changed; sound the error tone
  Accepted,  // Enter: the answer is complete
  Break,     // Ctrl+C: act as on a Break request
};

class LineEditor {
 public:
  const EditState& state() const { return state_; }

  // Applies one key (any but a wakeup, which is no key). `screen_column` is the column (from 1) on
  // the screen where the cursor stands, which decides how many blanks a Tab types.
  EditOutcome press(Key key, int screen_column);

 private:
  EditOutcome type_character(char ch);
  EditOutcome type_tab(int screen_column);
  EditOutcome accept();
  EditOutcome erase_all();
  EditOutcome delete_left();
  EditOutcome delete_at_cursor();
  EditOutcome move_left();
  EditOutcome move_right();
  EditOutcome move_to_end();
  EditOutcome erase_to_end();
  EditOutcome toggle_insert();
  EditOutcome request_break();

  // The length the answer would have after typing `count` characters at the cursor.
  std::size_t length_after_typing(std::size_t count) const;
  void put_at_cursor(char ch);

  EditState state_;
};

}  // namespace console
