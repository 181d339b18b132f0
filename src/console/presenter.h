// Brings the display up to date with the screen model. The display sends only what changed,
// so presenting when nothing changed costs nothing on the terminal.
#pragma once

#include "console/display.h"
#include "output/screen.h"

namespace console {

class Presenter {
 public:
  Presenter(Display& display, const Screen& screen) : display_(display), screen_(screen) {}

  void present() { display_.show(screen_); }
  void present_last() { display_.show_last(screen_); }

 private:
  Display& display_;
  const Screen& screen_;
};

}  // namespace console
