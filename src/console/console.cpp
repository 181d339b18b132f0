// The console's output side: start-up, presenting the screen, the bell and the error tone, the
// Break check and the console's part of the program end. The keyboard dialogue is dialogue.cpp.
#include "console/console.h"

#include "trap/failure.h"

namespace console {

namespace {

constexpr int kBellHz = 800;
constexpr int kBellTicks = 4;
constexpr int kErrorHighHz = 1000;
constexpr int kErrorLowHz = 500;
constexpr int kErrorTicks = 1;
constexpr std::string_view kBreakText = "*Break*";

}  // namespace

Console::Console(ConsoleDevices devices) : devices_(devices), printer_(devices.printer) {
  screen_.set_bell([this] { sound_bell(); });
}

void Console::start_up(int width) {
  screen_.set_width(width);
  screen_.set_cursor_visible(false);
  devices_.break_request.clear();
  screen_.clear();
  printer_.start_up();
  present();
}

void Console::present() {
  devices_.display.show(screen_);
}

void Console::sound_bell() {
  break_check();
  // The picture is brought up to date first, so what the bell rings for is already shown.
  present();
  devices_.speaker.tone(kBellHz, kBellTicks);
}

void Console::error_tone() {
  present();
  devices_.speaker.tone(kErrorHighHz, kErrorTicks);
  devices_.speaker.tone(kErrorLowHz, kErrorTicks);
}

void Console::break_check() {
  if (!devices_.break_request.take()) return;
  screen_.line_end();
  // Not an item: the message is not moved to fit the line.
  write_at_cursor(kBreakText);
  throw trap::ProgramEnd{};
}

void Console::finish() {
  devices_.speaker.silence();
  screen_.set_cursor_visible(true);
  screen_.set_cursor_shape(CursorShape::Underline);
  present();
}

}  // namespace console
