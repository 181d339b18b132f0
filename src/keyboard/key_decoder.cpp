// Esc alone is the Esc key; Esc with a character that came with it is Alt with that key, which
// the dialogue refuses; Esc, '[' or 'O' and the bytes of a sequence the terminal's description
// leaves out are one refused key. Everything else is looked up in the translator's tables.
#include "keyboard/key_decoder.h"

namespace platform {
namespace {

constexpr char32_t kEscape = 27;
constexpr console::Key kEscapeKey{console::KeyKind::Escape, 0};
constexpr console::Key kRefusedKey{console::KeyKind::Refused, 0};

}  // namespace

void KeyDecoder::feed(const KeyEvent& event, KeyClock::time_point now) {
  switch (state_) {
    case State::Idle:
      feed_idle(event, now);
      return;
    case State::AfterEscape:
      feed_after_escape(event, now);
      return;
    case State::InSequence:
      feed_in_sequence(event);
      return;
  }
}

std::optional<console::Key> KeyDecoder::take() {
  if (ready_.empty()) return std::nullopt;
  const console::Key key = ready_.front();
  ready_.pop_front();
  return key;
}

std::optional<KeyClock::time_point> KeyDecoder::decision_due() const {
  if (state_ != State::AfterEscape) return std::nullopt;
  return escape_time_ + kLoneEscapeTime;
}

void KeyDecoder::feed_idle(const KeyEvent& event, KeyClock::time_point now) {
  if (event.kind == KeyEvent::Kind::Character && event.value == kEscape) {
    state_ = State::AfterEscape;
    escape_time_ = now;
    return;
  }
  put_plain(event);
}

void KeyDecoder::feed_after_escape(const KeyEvent& event, KeyClock::time_point now) {
  switch (event.kind) {
    case KeyEvent::Kind::Dry:
      if (now - escape_time_ >= kLoneEscapeTime) {
        ready_.push_back(kEscapeKey);
        state_ = State::Idle;
      }
      return;
    case KeyEvent::Kind::KeyCode:
      break;
    case KeyEvent::Kind::Character:
      if (introduces_control_sequence(event.value)) {
        state_ = State::InSequence;
        return;
      }
      if (completes_alt_key(event.value)) {
        ready_.push_back(kRefusedKey);
        state_ = State::Idle;
        return;
      }
      break;
  }
  // Esc, then a key of its own (a function key, Enter, another Esc): two keys.
  ready_.push_back(kEscapeKey);
  state_ = State::Idle;
  put_plain(event);
}

void KeyDecoder::feed_in_sequence(const KeyEvent& event) {
  if (event.kind == KeyEvent::Kind::Character) {
    switch (control_sequence_part(event.value)) {
      case SequencePart::Parameter:
        return;
      case SequencePart::Final:
        ready_.push_back(kRefusedKey);
        state_ = State::Idle;
        return;
      case SequencePart::NotPart:
        break;
    }
  }
  // Dry: Alt with '[' or 'O', or the sequence ended. Anything else is a key that followed the
  // sequence in the input, and is kept.
  ready_.push_back(kRefusedKey);
  state_ = State::Idle;
  put_plain(event);
}

void KeyDecoder::put_plain(const KeyEvent& event) {
  switch (event.kind) {
    case KeyEvent::Kind::Dry:
      return;
    case KeyEvent::Kind::KeyCode:
      ready_.push_back(translator_.function_key(static_cast<int>(event.value)));
      return;
    case KeyEvent::Kind::Character:
      ready_.push_back(event.value == kEscape ? kEscapeKey : KeyTranslator::character(event.value));
      return;
  }
}

}  // namespace platform
