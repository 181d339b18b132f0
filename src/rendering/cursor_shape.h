// The cursor's shapes, written around the curses library (which knows only visible or not)
// through the terminal's Ss capability: the control to send, or empty where the terminal lacks
// it. Every shape the program sends comes from here.
#pragma once

#include <optional>
#include <string>

#include "output/screen.h"

namespace platform {

// A steady underline, or a steady block standing in for the half block of insert mode.
std::string cursor_shape_control(console::CursorShape shape);

// Where the terminal has no Ss but a very visible cursor (cvvis) that differs from its normal
// one (cnorm), insert mode shows as the very visible cursor: the curses library's visibility
// for a shape, 2 for the block there and 1 otherwise. Nothing where the shape controls do the
// work, or where the terminal has no such cursor either.
std::optional<int> cursor_visibility_for(console::CursorShape shape);

// The terminal's own default shape, the one its user configured (style 0). Sent whenever the
// terminal is given back. The Se capability is not used for this: for some terminal types it
// is itself a forced steady block.
std::string default_cursor_shape_control();

}  // namespace platform
