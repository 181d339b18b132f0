// Fakes of the platform interfaces for headless tests: a display that keeps what it showed, keys
// from a script, a speaker that records, a printer port that records and fails on request; and a
// console over them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "answers/keys.h"
#include "console/break_request.h"
#include "console/console.h"
#include "console/display.h"
#include "console/speaker.h"
#include "output/printer.h"
#include "output/screen.h"

namespace testing_support {

// Row `row` of the screen without its trailing blanks.
inline std::string trimmed_row(const console::Screen& screen, int row) {
  std::string text = screen.row_text(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Counts the shows and keeps the last picture shown, so a test can tell what the user saw.
class FakeDisplay final : public console::Display {
 public:
  void show(const console::Screen& screen) override {
    ++shows;
    shown = screen;
    if (watch) watch(screen);
  }
  int shows = 0;
  console::Screen shown;
  std::function<void(const console::Screen&)> watch;  // called at every show when set
};

// Keys given by the test, in order. When the script runs out the Break request is set, so a
// test that forgets a key ends with "*Break*" instead of hanging.
class ScriptedKeys final : public console::KeySource {
 public:
  explicit ScriptedKeys(console::BreakRequest& request) : request_(request) {}

  // Every byte as the key it stands for ("12\r" is 1, 2, Enter).
  void type(std::string_view bytes) {
    for (char c : bytes) keys_.push_back(console::key_from_byte(static_cast<std::uint8_t>(c)));
  }
  void press(console::KeyKind kind, std::uint8_t ch = 0) { keys_.push_back({kind, ch}); }
  // Sets the Break request when this point of the script is reached, as Ctrl+Break would.
  void press_break() { keys_.push_back({console::KeyKind::Wakeup, kBreakMark}); }
  bool exhausted() const { return keys_.empty(); }
  int waits = 0;

  console::Key wait_key() override {
    ++waits;
    if (keys_.empty()) {
      request_.set();
      return console::Key{console::KeyKind::Wakeup};
    }
    console::Key key = keys_.front();
    keys_.pop_front();
    if (key.kind == console::KeyKind::Wakeup && key.ch == kBreakMark) {
      request_.set();
      return console::Key{console::KeyKind::Wakeup};
    }
    return key;
  }

 private:
  static constexpr std::uint8_t kBreakMark = 1;
  console::BreakRequest& request_;
  std::deque<console::Key> keys_;
};

class RecordingSpeaker final : public console::Speaker {
 public:
  void tone(int frequency_hz, int ticks) override { tones.emplace_back(frequency_hz, ticks); }
  void silence() override { ++silences; }
  std::vector<std::pair<int, int>> tones;
  int silences = 0;
};

// Records every byte; from byte number `fail_from` (counted from 0) on it reports `status`, with
// `error` as the system's words for it.
class FakePrinterPort final : public console::PrinterPort {
 public:
  bool present() const override { return has_port; }
  void initialise() override { ++initialisations; }
  std::uint8_t send(std::uint8_t byte) override {
    if (before_send) before_send(byte);
    bytes.push_back(static_cast<char>(byte));
    return bytes.size() > fail_from ? status : 0;
  }
  std::uint8_t end_document() override {
    ++documents;
    return document_status;
  }
  std::string name() const override { return port_name; }
  std::string last_error() const override {
    const bool failing = !has_port || bytes.size() > fail_from || document_status != 0;
    return failing ? error : std::string();
  }

  std::function<void(std::uint8_t)> before_send;  // a slow printer: the program waits here
  bool has_port = true;
  std::size_t fail_from = SIZE_MAX;
  std::uint8_t status = 0;
  std::uint8_t document_status = 0;  // reported at the end of a listing
  std::string port_name = "/dev/lp9";
  std::string error;
  std::string bytes;
  int initialisations = 0;
  int documents = 0;
};

// The devices and a console over them.
struct ConsoleRig {
  FakeDisplay display;
  console::BreakRequest break_request;
  ScriptedKeys keys{break_request};
  RecordingSpeaker speaker;
  FakePrinterPort printer;
  console::Console console{{display, keys, speaker, printer, break_request}};

  console::Screen& screen() { return console.screen(); }
  // Row `row` of the screen without its trailing blanks.
  std::string row(int row) const { return trimmed_row(console.screen(), row); }
};

}  // namespace testing_support
