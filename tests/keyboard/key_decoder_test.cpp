// The keys decoded from the library's key events, with the time each event was read.
#include "keyboard/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_names.h"

namespace platform {
namespace {

using console::Key;
using console::KeyKind;
using std::chrono::milliseconds;

// Times are offsets from kStart handed to the decoder with the event, so the cases hit the 49 and
// 50 ms edges without waiting on a real clock.
struct TimedEvent {
  KeyEvent event;
  int at_ms;
};

// With the default time all events of a case fall in the same instant, which keeps a held Esc
// undecided until the next event settles it.
TimedEvent ch(char32_t c, int at_ms = 0) {
  return {KeyEvent::character(c), at_ms};
}
TimedEvent code(int key_code, int at_ms = 0) {
  return {KeyEvent::key_code(key_code), at_ms};
}
// The time has no default because it settles the result: after an Esc at 0, a dry read at 49 gives
// nothing and one at 50 gives the key.
TimedEvent dry(int at_ms) {
  return {KeyEvent::dry(), at_ms};
}

struct DecodeCase {
  std::string name;
  std::vector<TimedEvent> events;
  // The complete output in order; an empty list demands that no key comes out.
  std::vector<Key> keys;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecodeCase.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr Key kEsc{KeyKind::Escape, 0};
constexpr Key kRefused{KeyKind::Refused, 0};
constexpr Key kLeft{KeyKind::Left, 0};
constexpr Key kEnter{KeyKind::Enter, 0};
// The byte is the translated one, not the code point: U+00E9 is expected as 0x82.
Key character(std::uint8_t byte) {
  return {KeyKind::Character, byte};
}

const KeyClock::time_point kStart{std::chrono::seconds(1000)};

// Each call starts with a new decoder, so an Esc left undecided in one case cannot reach the next.
std::vector<Key> decode(const std::vector<TimedEvent>& events) {
  const KeyTranslator translator;
  KeyDecoder decoder(translator);
  std::vector<Key> keys;
  for (const TimedEvent& timed : events) {
    // One event can release two keys, so the queue is emptied after each feed. With Esc at 0 and
    // Enter at 1 ms, the first feed gives nothing and the second gives both Esc and Enter; taking
    // a single key would lose the Enter.
    decoder.feed(timed.event, kStart + milliseconds(timed.at_ms));
    while (std::optional<Key> key = decoder.take()) keys.push_back(*key);
  }
  // Nothing is flushed at the end: an Esc still waiting yields no key, which the 49 ms case relies
  // on.
  return keys;
}

class KeyDecoderTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoderTest, DecodesTheEvents) {
  // Comparing whole lists catches a surplus key or a changed order as well as a missing key.
  EXPECT_EQ(decode(GetParam().events), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    PlainKeys, KeyDecoderTest,
    ::testing::Values(DecodeCase{"characters",
                                 {ch(U'1'), ch(U'\u00E9'), ch(13)},
                                 {character('1'), character(0x82), kEnter}},
                      DecodeCase{
                          "function keys", {code(KEY_LEFT), code(KEY_F(5))}, {kLeft, kRefused}},
                      DecodeCase{"dry input gives nothing", {dry(0), dry(500)}, {}}),
    testing_support::NamedBy<&DecodeCase::name>{});

// The lone Esc is decided by the time since it was read, at the exact edge.
INSTANTIATE_TEST_SUITE_P(
    LoneEscape, KeyDecoderTest,
    ::testing::Values(
        DecodeCase{"dry for 49 ms: nothing yet", {ch(27, 0), dry(10), dry(49)}, {}},
        DecodeCase{"dry at 50 ms: the Esc key", {ch(27, 0), dry(49), dry(50)}, {kEsc}},
        DecodeCase{
            "read late: decided at the first dry read", {ch(27, 0), dry(400), dry(401)}, {kEsc}},
        DecodeCase{"a character within the time: Alt with it, refused",
                   {ch(27, 0), dry(20), ch(U'x', 49), ch(U'y', 49)},
                   {kRefused, character('y')}},
        DecodeCase{"a blank within the time: Alt+Space, refused, the answer kept",
                   {ch(27, 0), ch(U' ', 1), ch(U'y', 2)},
                   {kRefused, character('y')}},
        DecodeCase{"a character after the time: Esc, then the character",
                   {ch(27, 0), dry(50), ch(U'x', 60)},
                   {kEsc, character('x')}},
        DecodeCase{
            "Esc, Esc: two Esc keys, the second at once", {ch(27, 0), ch(27, 1)}, {kEsc, kEsc}},
        DecodeCase{"Esc, Enter: both", {ch(27, 0), ch(13, 1)}, {kEsc, kEnter}},
        DecodeCase{"Esc, Backspace byte: both",
                   {ch(27, 0), ch(127, 1)},
                   {kEsc, Key{KeyKind::Backspace, 0}}},
        DecodeCase{"Esc, a function key: both", {ch(27, 0), code(KEY_LEFT, 1)}, {kEsc, kLeft}}),
    testing_support::NamedBy<&DecodeCase::name>{});

// A sequence the terminal's description leaves out is one refused key; what follows it is kept.
INSTANTIATE_TEST_SUITE_P(
    UnknownSequences, KeyDecoderTest,
    ::testing::Values(DecodeCase{"Esc [ 1 5 ~ then a digit",
                                 {ch(27), ch(U'['), ch(U'1'), ch(U'5'), ch(U'~'), ch(U'7')},
                                 {kRefused, character('7')}},
                      DecodeCase{"Esc O d", {ch(27), ch(U'O'), ch(U'd')}, {kRefused}},
                      DecodeCase{"Alt with [: the input runs dry",
                                 {ch(27), ch(U'['), dry(1), ch(U'a', 2)},
                                 {kRefused, character('a')}},
                      DecodeCase{"cut short by a function key",
                                 {ch(27), ch(U'['), ch(U'1'), code(KEY_LEFT)},
                                 {kRefused, kLeft}},
                      DecodeCase{"cut short by an Esc, which is the Esc key",
                                 {ch(27), ch(U'['), ch(U'1'), ch(27), dry(100)},
                                 {kRefused, kEsc}},
                      DecodeCase{
                          "cut short by Enter", {ch(27), ch(U'['), ch(13)}, {kRefused, kEnter}}),
    testing_support::NamedBy<&DecodeCase::name>{});

// Follows the deadline through its life: none before the Esc, 50 ms after its reading while it
// waits, none again once it is decided.
TEST(KeyDecoder, TheDecisionIsDueFiftyMillisecondsAfterTheEsc) {
  const KeyTranslator translator;
  KeyDecoder decoder(translator);
  EXPECT_EQ(decoder.decision_due(), std::nullopt);
  decoder.feed(KeyEvent::character(27), kStart);
  // ASSERT leaves the test here when there is no deadline, since the next line dereferences the
  // optional.
  ASSERT_TRUE(decoder.decision_due());
  EXPECT_EQ(*decoder.decision_due() - kStart, milliseconds(50));
  // The edge is inclusive: a dry read exactly at the deadline decides the Esc. The deadline is
  // checked before the key is taken, so it is the feed that must clear it, not take().
  decoder.feed(KeyEvent::dry(), kStart + milliseconds(50));
  EXPECT_EQ(decoder.decision_due(), std::nullopt);
  EXPECT_EQ(decoder.take(), kEsc);
  // The one Esc gives one key, and the empty optional is what ends the loop in decode().
  EXPECT_EQ(decoder.take(), std::nullopt);
}

}  // namespace
}  // namespace platform
