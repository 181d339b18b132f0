// Cursor styles of the Ss capability.
#include "terminal/cursor_shape.h"

#include "terminal/terminfo.h"

namespace platform {
namespace {

// Fills the terminal's Ss capability with a style number: underline for that shape, block for any
// other, and 0 to return to the default style.
constexpr int kDefaultStyle = 0;
constexpr int kBlockStyle = 2;
constexpr int kUnderlineStyle = 4;

}  // namespace

std::string cursor_shape_control(console::CursorShape shape) {
  return terminfo::control(
      "Ss", shape == console::CursorShape::Underline ? kUnderlineStyle : kBlockStyle);
}

std::string default_cursor_shape_control() {
  return terminfo::control("Ss", kDefaultStyle);
}

}  // namespace platform
