// The keys the terminal reports, as the keys of the answer dialogue.
#include "keyboard/key_translation.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/keyboard_printers.h"

namespace platform {
namespace {

using console::Key;
using console::KeyKind;

struct FunctionKeyCase {
  int code;
  KeyKind kind;
};

// The translator has had nothing added, so these kinds are the ones it knows from the start.
TEST(KeyTranslation, FunctionKeysOfTheLibrary) {
  const KeyTranslator translator;
  const FunctionKeyCase cases[] = {
      {KEY_IC, KeyKind::Insert},     {KEY_DC, KeyKind::Delete},
      {KEY_LEFT, KeyKind::Left},     {KEY_RIGHT, KeyKind::Right},
      {KEY_END, KeyKind::End},       {KEY_BACKSPACE, KeyKind::Backspace},
      {KEY_ENTER, KeyKind::Enter},   {KEY_HOME, KeyKind::Refused},
      {KEY_UP, KeyKind::Refused},    {KEY_DOWN, KeyKind::Refused},
      {KEY_PPAGE, KeyKind::Refused}, {KEY_NPAGE, KeyKind::Refused},
      {KEY_F(1), KeyKind::Refused},  {KEY_F(10), KeyKind::Refused},
      {KEY_F(12), KeyKind::Refused},  // a key the dialogue does not know is refused too
  };
  for (const FunctionKeyCase& c : cases) {
    // The rows share this one assertion, so the key code is printed to tell which of them failed.
    EXPECT_EQ(translator.function_key(c.code), (Key{c.kind, 0})) << c.code;
  }
}

TEST(KeyTranslation, KeysAddedAtRunTimeTakeTheirKind) {
  KeyTranslator translator;
  // A code above KEY_MAX cannot collide with the constants curses defines itself. Its neighbour,
  // KEY_MAX + 8, is never added and must stay refused, so the lookup has to match the exact code.
  translator.add(KEY_MAX + 7, KeyKind::CtrlEnd);
  EXPECT_EQ(translator.function_key(KEY_MAX + 7).kind, KeyKind::CtrlEnd);
  EXPECT_EQ(translator.function_key(KEY_MAX + 8).kind, KeyKind::Refused);
}

struct CharacterCase {
  char32_t code_point;
  Key key;
};

// Code points are mapped to single bytes, not cut down to them: U+2554 becomes 0xC9 and U+263A
// becomes 0x01, while U+20AC is refused. Control codes become keys of their own kind with byte 0.
TEST(KeyTranslation, Characters) {
  const CharacterCase cases[] = {
      {U'7', {KeyKind::Character, '7'}},
      {U' ', {KeyKind::Character, ' '}},
      {13, {KeyKind::Enter, 0}},
      {3, {KeyKind::CtrlC, 0}},
      {8, {KeyKind::Backspace, 0}},
      {127, {KeyKind::Backspace, 0}},  // what most terminals send for Backspace
      {10, {KeyKind::Refused, 0}},     // Ctrl+J
      {U'\u00E9', {KeyKind::Character, 0x82}},
      {U'\u2554', {KeyKind::Character, 0xC9}},
      {U'\u263A', {KeyKind::Character, 0x01}},
      {U'\u20AC', {KeyKind::Refused, 0}},
  };
  for (const CharacterCase& c : cases) {
    // std::to_string shows the code point as a number, which also keeps control characters out of
    // the test output.
    EXPECT_EQ(KeyTranslator::character(c.code_point), c.key) << std::to_string(c.code_point);
  }
}

// Where this is true, the Esc and the character make one refused key; where it is false, the Esc
// stands as its own key and the second is read by itself.
TEST(KeyTranslation, EscapeFollowedAtOnceByACharacterIsAnAltKey) {
  EXPECT_TRUE(completes_alt_key(U'x'));
  EXPECT_TRUE(completes_alt_key(U'1'));
  EXPECT_FALSE(completes_alt_key(27));   // Esc, Esc: two Esc keys
  EXPECT_FALSE(completes_alt_key(13));   // Esc, Enter
  EXPECT_FALSE(completes_alt_key(127));  // Esc, Backspace
}

// In Esc [ 1 5 ~ the digits are parameters and keep the sequence open, and the ~ closes it, so a
// following 7 is a new key. The rows touch the edges: blank is the lowest parameter, @ and ~ are
// the first and last finals, and 127 lies just past them. A character that is no part cuts the
// sequence short and is kept.
TEST(KeyTranslation, ControlSequenceBytesAfterTheIntroducer) {
  EXPECT_TRUE(introduces_control_sequence(U'['));
  EXPECT_TRUE(introduces_control_sequence(U'O'));
  EXPECT_FALSE(introduces_control_sequence(U'x'));
  struct PartCase {
    char32_t character;
    SequencePart part;
  };
  const PartCase cases[] = {
      {U'1', SequencePart::Parameter}, {U';', SequencePart::Parameter},
      {U' ', SequencePart::Parameter}, {U'~', SequencePart::Final},
      {U'A', SequencePart::Final},     {U'@', SequencePart::Final},
      {27, SequencePart::NotPart},     {13, SequencePart::NotPart},
      {127, SequencePart::NotPart},    {U'\u00E9', SequencePart::NotPart},
  };
  for (const PartCase& c : cases) {
    EXPECT_EQ(control_sequence_part(c.character), c.part) << std::to_string(c.character);
  }
}

TEST(KeyTranslation, FallbackSequencesAreEscapeSequencesWithDistinctBytes) {
  std::set<std::string> seen;
  for (const SequenceKey& fallback : fallback_sequences()) {
    // A std::string makes the set compare the characters themselves, whatever type the table holds
    // them in.
    const std::string bytes = fallback.bytes;
    EXPECT_EQ(bytes.front(), '\x1b');
    // insert() reports false for bytes already seen. The message drops the leading Esc so that
    // printing it does not send the terminal a live sequence.
    EXPECT_TRUE(seen.insert(bytes).second) << "twice: " << bytes.substr(1);
  }
}

}  // namespace
}  // namespace platform
