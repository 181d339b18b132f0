// The console's parts wired together over the devices, its start-up and its part of the
// program end.
#include "console/console.h"

namespace console {

Console::Console(ConsoleDevices devices)
    : devices_(devices),
      screen_(kMaxColumns, &bell_),
      presenter_(devices.display, screen_),
      dialogue_(screen_, presenter_, {devices.keys, devices.speaker, devices.break_request}),
      bell_(dialogue_, presenter_, devices.speaker),
      printer_(devices.printer, [this] { present(); }) {}

void Console::start_up(int width) {
  screen_.set_width(width);
  screen_.set_cursor_visible(false);
  devices_.break_request.clear();
  screen_.clear();
  // Shown with the first menu: nothing before it waits, unless the printer's reset may.
  printer_.start_up();
}

void Console::finish() {
  devices_.speaker.silence();
  screen_.set_cursor_visible(true);
  screen_.set_cursor_shape(CursorShape::Underline);
  presenter_.present_last();
}

}  // namespace console
