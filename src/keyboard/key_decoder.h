// The keys of the answer dialogue from the curses library's key events. Knows neither the
// terminal nor the clock: each event comes with the time it was read, so a lone Esc is decided
// by the time given and the whole decoding can be checked without a terminal or a wait.
#pragma once

#include <chrono>
#include <deque>
#include <optional>

#include "answers/keys.h"
#include "keyboard/key_translation.h"

namespace platform {

using KeyClock = std::chrono::steady_clock;

// An Esc with nothing after it for this long is the Esc key.
inline constexpr std::chrono::milliseconds kLoneEscapeTime{50};

// One answer of the library's key read (wget_wch): a character, a function key code, or
// nothing because the input is dry.
struct KeyEvent {
  enum class Kind { Character, KeyCode, Dry };
  Kind kind = Kind::Dry;
  char32_t value = 0;  // the character, or the key code

  static KeyEvent character(char32_t c) { return {Kind::Character, c}; }
  static KeyEvent key_code(int code) { return {Kind::KeyCode, static_cast<char32_t>(code)}; }
  static KeyEvent dry() { return {}; }
};

class KeyDecoder {
 public:
  explicit KeyDecoder(const KeyTranslator& translator) : translator_(translator) {}

  // One event, read at `now`; the keys it completes wait in order for take().
  void feed(const KeyEvent& event, KeyClock::time_point now);
  std::optional<console::Key> take();

  // When an Esc that came alone becomes the Esc key, while one is waiting for what follows it:
  // the read must be tried again then, even if no input comes.
  std::optional<KeyClock::time_point> decision_due() const;

 private:
  enum class State { Idle, AfterEscape, InSequence };

  void feed_idle(const KeyEvent& event, KeyClock::time_point now);
  void feed_after_escape(const KeyEvent& event, KeyClock::time_point now);
  void feed_in_sequence(const KeyEvent& event);
  // A key that ends the decoding of what came before it and is no part of it.
  void put_plain(const KeyEvent& event);

  const KeyTranslator& translator_;
  State state_ = State::Idle;
  KeyClock::time_point escape_time_{};
  std::deque<console::Key> ready_;
};

}  // namespace platform
