// The keys of the answer dialogue, and the key source interface the platform implements.
#pragma once

#include <cstdint>

namespace console {

enum class KeyKind {
  Character,  // a character key: `ch` is its code page 437 byte
  Enter,
  Escape,
  Backspace,
  Delete,
  Left,
  Right,
  End,
  CtrlEnd,
  Insert,
  Tab,
  CtrlC,
  Refused,  // Home, Up, Down, Ctrl+Left/Right/Home, Ctrl+J/K/L/F/B, F1-F10, PgUp, PgDn, Alt+letter
  Wakeup,   // no key: the wait was interrupted, so the Break request is looked at again
};

struct Key {
  KeyKind kind = KeyKind::Wakeup;
  std::uint8_t ch = 0;

  friend bool operator==(const Key&, const Key&) = default;
};

// The key a single byte from the keyboard stands for: the control codes of the editing table
// (Ctrl+M Enter, Ctrl+[ Esc, Ctrl+H Backspace, ...) become their keys, every other byte is a
// character key.
Key key_from_byte(std::uint8_t byte);

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for a key. Returns KeyKind::Wakeup when the wait is interrupted (a Break
  // notification, a hang-up), so the caller makes its Break check again.
  virtual Key wait_key() = 0;
};

}  // namespace console
