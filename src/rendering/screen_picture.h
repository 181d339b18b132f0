// What the screen model shows, copied out of it: the cells of its width and the cursor.
#pragma once

#include <array>
#include <cstdint>

#include "output/screen.h"

namespace platform {

struct ScreenPicture {
  std::array<std::array<std::uint8_t, console::kMaxColumns>, console::kScreenRows> cells{};
  int width = 0;
  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_visible = false;
  console::CursorShape cursor_shape = console::CursorShape::Underline;
  std::uint64_t clears = 0;  // the screen's count of clears when the picture was taken

  friend bool operator==(const ScreenPicture&, const ScreenPicture&) = default;
};

// The picture of the screen; the cells beyond its width stay blank (0).
ScreenPicture picture_of(const console::Screen& screen);

}  // namespace platform
