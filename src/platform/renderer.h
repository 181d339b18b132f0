// Shows pictures of the screen model on the terminal the curses library has taken over.
#pragma once

#include <optional>

#include "platform/glyphs.h"
#include "platform/screen_picture.h"

namespace platform {

class Renderer {
 public:
  // The terminal is taken over already, with the cursor hidden.
  explicit Renderer(const Glyphs& glyphs) : glyphs_(glyphs) {}

  // Brings the terminal to the picture. A picture equal to the one shown last sends nothing and
  // costs one comparison, so it may be shown before every slow step.
  void show(const ScreenPicture& picture);

  // Forgets what the terminal shows (after a resize, a resumption): the next show draws all of
  // it, the cursor's visibility and shape too.
  void forget_terminal();

  // The picture shown last (blank before the first show).
  const ScreenPicture& shown() const { return shown_; }

 private:
  void draw_cells();
  void draw_cursor(bool visibility_changed);

  const Glyphs& glyphs_;
  ScreenPicture shown_;
  bool shown_valid_ = false;
  bool cursor_visible_ = false;  // as last sent
  std::optional<console::CursorShape> shape_sent_;
};

}  // namespace platform
