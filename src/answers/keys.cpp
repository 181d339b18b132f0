// The keys that single keyboard bytes stand for: the control codes of the editing keys, and
// the control codes the dialogue refuses; every other byte is a character key.
#include "answers/keys.h"

#include <array>

namespace console {
namespace {

struct ControlKey {
  std::uint8_t byte;
  KeyKind kind;
};

// Ctrl+letter combinations that act as editing keys on a keyboard without the named keys.
constexpr std::array kControlKeys{
    ControlKey{2, KeyKind::Refused},    // Ctrl+B
    ControlKey{3, KeyKind::CtrlC},      // Ctrl+C
    ControlKey{5, KeyKind::CtrlEnd},    // Ctrl+E
    ControlKey{6, KeyKind::Refused},    // Ctrl+F
    ControlKey{8, KeyKind::Backspace},  // Ctrl+H
    ControlKey{9, KeyKind::Tab},        // Ctrl+I
    ControlKey{10, KeyKind::Refused},   // Ctrl+J, Ctrl+Enter
    ControlKey{11, KeyKind::Refused},   // Ctrl+K
    ControlKey{12, KeyKind::Refused},   // Ctrl+L
    ControlKey{13, KeyKind::Enter},     // Ctrl+M
    ControlKey{14, KeyKind::End},       // Ctrl+N
    ControlKey{18, KeyKind::Insert},    // Ctrl+R
    ControlKey{27, KeyKind::Escape},    // Ctrl+[
    ControlKey{28, KeyKind::Right},     // Ctrl+backslash
    ControlKey{29, KeyKind::Left},      // Ctrl+]
};

}  // namespace

Key key_from_byte(std::uint8_t byte) {
  for (const ControlKey& control : kControlKeys) {
    if (control.byte == byte) return {control.kind, 0};
  }
  return {KeyKind::Character, byte};
}

}  // namespace console
