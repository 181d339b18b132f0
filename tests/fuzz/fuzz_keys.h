// Keys from fuzzer bytes: a byte below 0xF0 is the key that keyboard byte stands for (so the
// editing control codes and every character come up often); the bytes from 0xF0 name the keys
// that have no byte of their own, a Break from outside, and an escape for the characters
// 0xF0-0xFF.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "answers/keys.h"
#include "fuzz/fuzz_input.h"

namespace fuzzing {

struct FuzzKey {
  console::Key key;
  bool break_request = false;  // Ctrl+Break pressed while the program waits
};

inline constexpr std::uint8_t kFirstNamedKey = 0xF0;
inline constexpr std::uint8_t kBreakByte = 0xF8;
inline constexpr std::uint8_t kLiteralByte = 0xFF;  // the next byte is a character key

// The keys without a byte of their own, from kFirstNamedKey on.
inline constexpr std::array kNamedKeys{
    console::KeyKind::Delete,  console::KeyKind::Left,    console::KeyKind::Right,
    console::KeyKind::End,     console::KeyKind::CtrlEnd, console::KeyKind::Insert,
    console::KeyKind::Refused,  // Home, Up, Down, F1-F10, PgUp, PgDn, Alt+letter
    console::KeyKind::Wakeup,   // a wait interrupted for nothing
};

// The next key, or nothing once the input has run out.
inline std::optional<FuzzKey> next_key(InputReader& input) {
  if (input.empty()) return std::nullopt;
  const std::uint8_t byte = input.byte();
  if (byte < kFirstNamedKey) return FuzzKey{console::key_from_byte(byte)};
  if (byte < kFirstNamedKey + kNamedKeys.size()) {
    return FuzzKey{{kNamedKeys[byte - kFirstNamedKey], 0}};
  }
  if (byte == kBreakByte) return FuzzKey{{console::KeyKind::Wakeup, 0}, true};
  if (byte == kLiteralByte) return FuzzKey{{console::KeyKind::Character, input.byte()}};
  return FuzzKey{{console::KeyKind::Character, byte}};
}

}  // namespace fuzzing
