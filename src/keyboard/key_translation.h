// What the keys the curses library reports stand for in the answer dialogue: the function keys
// through a table (filled at start-up, since some codes are only known then), characters through
// code page 437.
#pragma once

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "answers/keys.h"

namespace platform {

// A key of the terminal known by a terminfo name whose code the library assigns at run time.
struct NamedKey {
  const char* capability;  // e.g. "kLFT5", Ctrl+Left
  console::KeyKind kind;
};

// A byte sequence some terminals send without describing it in their terminfo entry.
struct SequenceKey {
  const char* bytes;
  console::KeyKind kind;
};

// Ctrl+Left/Right/Up/Down/Home/End under their extended names.
std::span<const NamedKey> extended_key_names();
// The same keys, and the cursor keys in normal mode, as the common terminals send them.
std::span<const SequenceKey> fallback_sequences();

class KeyTranslator {
 public:
  // The function keys the library always knows (KEY_LEFT, KEY_IC, KEY_F(1), ...).
  KeyTranslator();

  // A code added again stands for the kind added last.
  void add(int key_code, console::KeyKind kind);

  // A function key code; one the dialogue does not know sounds the error tone like the keys it
  // refuses.
  console::Key function_key(int key_code) const;

  // A typed character: below 128 the byte it is (127, the Delete byte many terminals send for
  // Backspace, is Backspace); above, its code page 437 byte, or refused when the code page has
  // no such character.
  static console::Key character(char32_t code_point);

 private:
  // A few dozen codes at most, searched in order: cheaper to fill at every start than a hash
  // table, and as quick to search for a key typed.
  std::vector<std::pair<int, console::KeyKind>> function_keys_;
};

// Whether the character that follows an Esc at once makes the pair an Alt key (Alt+x is sent
// as Esc, x).
bool completes_alt_key(char32_t following);

// A key whose sequence the terminal's description leaves out reaches us as Esc, '[' or 'O',
// and the rest of its bytes ("\033[15~" for F5 on some terminals). Those bytes are one refused
// key, not characters typed into the answer: this says what a character after the introducer is.
enum class SequencePart { Parameter, Final, NotPart };
bool introduces_control_sequence(char32_t following);
SequencePart control_sequence_part(char32_t character);

}  // namespace platform
