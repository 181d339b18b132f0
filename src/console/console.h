// The console: the screen, the printer, the bell and the keyboard dialogue put together over the
// devices the platform provides. Every other layer writes and reads through this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "answers/keys.h"
#include "console/bell.h"
#include "console/break_request.h"
#include "console/dialogue.h"
#include "console/display.h"
#include "console/presenter.h"
#include "console/speaker.h"
#include "output/printer.h"
#include "output/screen.h"

namespace console {

struct ConsoleDevices {
  Display& display;
  KeySource& keys;
  Speaker& speaker;
  PrinterPort& printer;
  BreakRequest& break_request;
};

class Console {
 public:
  explicit Console(ConsoleDevices devices);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Start-up of the console: the line width (80 or 40), blank screen, cursor hidden, the Break
  // request cleared, the printer's line width and column counter, the port initialised.
  void start_up(int width);

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  PrinterStream& printer() { return printer_; }
  Dialogue& dialogue() { return dialogue_; }

  // Pushes the screen model to the display: at every key wait, tone and at the end, before every
  // printer call, and wherever the work is about to take time (a disk call).
  void present() { presenter_.present(); }

  // The Break check, then an 800 Hz tone of 4 ticks that is not waited for.
  void sound_bell() { bell_.ring(); }
  void error_tone() { dialogue_.error_tone(); }
  void break_check() { dialogue_.break_check(); }

  std::int16_t read_number(std::string_view prompt, bool question_mark, bool line_end_after) {
    return dialogue_.read_number(prompt, question_mark, line_end_after);
  }
  std::string read_text(std::string_view prompt, bool question_mark, bool line_end_after) {
    return dialogue_.read_text(prompt, question_mark, line_end_after);
  }

  // The console's part of the program end: silence any tone, show the cursor with its normal
  // shape, push the final picture.
  void finish();

 private:
  ConsoleDevices devices_;
  Screen screen_;
  Presenter presenter_;
  Dialogue dialogue_;
  SpeakerBell bell_;
  PrinterStream printer_;
};

}  // namespace console
