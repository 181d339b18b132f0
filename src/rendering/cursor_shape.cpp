// Cursor styles of the Ss capability, and the very visible cursor where it is missing.
#include "rendering/cursor_shape.h"

#include <cstring>

#include "rendering/terminfo.h"

namespace platform {
namespace {

// Insert mode is shown in one of two ways: as a control string where the terminal has Ss, or as a
// curses visibility where it lacks it. The two never apply together, since each yields nothing
// where the other works.
constexpr int kDefaultStyle = 0;
constexpr int kBlockStyle = 2;
constexpr int kUnderlineStyle = 4;

}  // namespace

std::string cursor_shape_control(console::CursorShape shape) {
  return terminfo::control(
      "Ss", shape == console::CursorShape::Underline ? kUnderlineStyle : kBlockStyle);
}

std::optional<int> cursor_visibility_for(console::CursorShape shape) {
  constexpr int kNormal = 1;
  constexpr int kVeryVisible = 2;
  if (terminfo::string_capability("Ss") != nullptr) return std::nullopt;
  const char* very_visible = terminfo::string_capability("cvvis");
  const char* normal = terminfo::string_capability("cnorm");
  // Equal strings would make both shapes look alike. A missing cnorm counts as different.
  if (very_visible == nullptr || (normal != nullptr && std::strcmp(very_visible, normal) == 0)) {
    return std::nullopt;
  }
  return shape == console::CursorShape::Underline ? kNormal : kVeryVisible;
}

std::string default_cursor_shape_control() {
  return terminfo::control("Ss", kDefaultStyle);
}

}  // namespace platform
