// The key tables of the terminal.
#include "keyboard/key_translation.h"

#include <curses.h>

#include <algorithm>
#include <array>

#include "codepage/cp437.h"

namespace platform {
namespace {

using console::Key;
using console::KeyKind;

// Only kEND5 has a use here. The other five carry Refused, which is also what function_key()
// answers for a code it does not hold.
constexpr std::array kExtendedNames = {
    NamedKey{"kLFT5", KeyKind::Refused}, NamedKey{"kRIT5", KeyKind::Refused},
    NamedKey{"kUP5", KeyKind::Refused},  NamedKey{"kDN5", KeyKind::Refused},
    NamedKey{"kHOM5", KeyKind::Refused}, NamedKey{"kEND5", KeyKind::CtrlEnd},
};

// One key may stand here in several spellings, since terminals differ: End is "\033[F", "\033OF"
// and "\033[4~".
constexpr std::array kFallbackSequences = {
    // Ctrl with the cursor keys: xterm style (screen and linux do not describe them), rxvt style
    SequenceKey{"\033[1;5D", KeyKind::Refused},
    SequenceKey{"\033[1;5C", KeyKind::Refused},
    SequenceKey{"\033[1;5A", KeyKind::Refused},
    SequenceKey{"\033[1;5B", KeyKind::Refused},
    SequenceKey{"\033[1;5H", KeyKind::Refused},
    SequenceKey{"\033[1;5F", KeyKind::CtrlEnd},
    SequenceKey{"\033Od", KeyKind::Refused},
    SequenceKey{"\033Oc", KeyKind::Refused},
    SequenceKey{"\033[7^", KeyKind::Refused},
    SequenceKey{"\033[8^", KeyKind::CtrlEnd},
    // the cursor keys in normal mode, for terminals that ignore the switch to keypad mode
    SequenceKey{"\033[A", KeyKind::Refused},
    SequenceKey{"\033[B", KeyKind::Refused},
    SequenceKey{"\033[C", KeyKind::Right},
    SequenceKey{"\033[D", KeyKind::Left},
    SequenceKey{"\033[H", KeyKind::Refused},
    SequenceKey{"\033[F", KeyKind::End},
    SequenceKey{"\033OH", KeyKind::Refused},
    SequenceKey{"\033OF", KeyKind::End},
    SequenceKey{"\033[1~", KeyKind::Refused},
    SequenceKey{"\033[2~", KeyKind::Insert},
    SequenceKey{"\033[3~", KeyKind::Delete},
    SequenceKey{"\033[4~", KeyKind::End},
};

}  // namespace

std::span<const NamedKey> extended_key_names() {
  return kExtendedNames;
}
std::span<const SequenceKey> fallback_sequences() {
  return kFallbackSequences;
}

KeyTranslator::KeyTranslator() {
  // Room for the seven codes below and those add() brings later; a starting size, not a limit.
  function_keys_.reserve(32);
  add(KEY_IC, KeyKind::Insert);
  add(KEY_DC, KeyKind::Delete);
  add(KEY_LEFT, KeyKind::Left);
  add(KEY_RIGHT, KeyKind::Right);
  add(KEY_END, KeyKind::End);
  add(KEY_BACKSPACE, KeyKind::Backspace);
  add(KEY_ENTER, KeyKind::Enter);
  // Everything else (Home, Up, Down, PgUp, PgDn, F1-F10, ...) is refused by default.
}

// Replacing in place keeps each code in the table once, so the first match function_key() finds is
// the kind added last.
void KeyTranslator::add(int key_code, KeyKind kind) {
  const auto known = std::ranges::find(function_keys_, key_code, &std::pair<int, KeyKind>::first);
  if (known != function_keys_.end()) {
    known->second = kind;
  } else {
    function_keys_.emplace_back(key_code, kind);
  }
}

Key KeyTranslator::function_key(int key_code) const {
  const auto found = std::ranges::find(function_keys_, key_code, &std::pair<int, KeyKind>::first);
  return {found == function_keys_.end() ? KeyKind::Refused : found->second, 0};
}

Key KeyTranslator::character(char32_t code_point) {
  // Must come before the range test below, which would take 127 as a plain byte.
  if (code_point == 127) {
    return {KeyKind::Backspace, 0};
  }
  // Only 0-126 get here, so the cast loses nothing.
  if (code_point < 128) {
    return console::key_from_byte(static_cast<std::uint8_t>(code_point));
  }
  if (std::optional<std::uint8_t> byte = console::unicode_to_cp437(code_point)) {
    return {KeyKind::Character, *byte};
  }
  return {KeyKind::Refused, 0};
}

// Enter (13), a second Esc (27) and 127 fail, and the decoder then makes two keys of the pair. '['
// and 'O' pass, so it has to ask introduces_control_sequence() first.
bool completes_alt_key(char32_t following) {
  return following >= 32 && following != 127;
}

bool introduces_control_sequence(char32_t following) {
  return following == U'[' || following == U'O';
}

// Parameter and intermediate bytes, then one final byte, as terminals build their sequences.
SequencePart control_sequence_part(char32_t character) {
  // In "\033[15~" the '1' (0x31) and '5' (0x35) are swallowed here, and '~' (0x7E) ends the key
  // below. In "\033Od" the 'd' (0x64) ends it at once.
  if (character >= 0x20 && character <= 0x3F) {
    return SequencePart::Parameter;
  }
  if (character >= 0x40 && character <= 0x7E) {
    return SequencePart::Final;
  }
  // Control characters, 127 and everything above: the decoder closes the sequence as one refused
  // key, then handles this character as a key of its own.
  return SequencePart::NotPart;
}

}  // namespace platform
