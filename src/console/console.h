// The console: the screen, the printer, the bell and the keyboard dialogue, over the devices the
// platform provides. Every other layer writes and reads through this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/break_request.h"
#include "console/display.h"
#include "console/keys.h"
#include "console/printer.h"
#include "console/screen.h"
#include "console/speaker.h"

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

  // Pushes the screen model to the display (done at every key wait, tone and at the end).
  void present();

  // The Break check, then an 800 Hz tone of 4 ticks that is not waited for.
  void sound_bell();
  // 1000 Hz then 500 Hz, one tick each; used by the answer editing only.
  void error_tone();
  // Acts on a pending Break request: a line end, "*Break*", then the program end (throws
  // trap::ProgramEnd). Returns when no request is pending.
  void break_check();

  // The keyboard dialogue: the prompt, "? " unless suppressed, the typed answer with its editing
  // keys, the optional line end, and "?Redo from start" (after "Overflow" for a number out of
  // range) until the answer is acceptable.
  std::int16_t read_number(std::string_view prompt, bool question_mark, bool line_end_after);
  std::string read_text(std::string_view prompt, bool question_mark, bool line_end_after);

  // The console's part of the program end: silence any tone, show the cursor with its normal
  // shape, push the final picture.
  void finish();

 private:
  // Reads one typed line through the line editor, Break checks at every key wait included.
  std::string read_line();
  // The dialogue's own texts (prompt, "? ", messages) at the cursor, without the line fit rule.
  void write_at_cursor(std::string_view text);
  template <typename Parse>
  auto read_answer(std::string_view prompt, bool question_mark, bool line_end_after, Parse parse);

  ConsoleDevices devices_;
  Screen screen_;
  PrinterStream printer_;
};

}  // namespace console
