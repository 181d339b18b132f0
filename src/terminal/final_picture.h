// The text that leaves the last picture on the terminal's normal screen at the program end, so
// that it stays readable after the program has ended. Built from control strings given to it,
// so it needs no terminal.
#pragma once

#include <functional>
#include <string>

#include "rendering/glyphs.h"
#include "rendering/screen_picture.h"
#include "terminal/terminal_refusal.h"

namespace platform {

struct FinalPictureControls {
  std::string plain;    // plain attributes (sgr0)
  std::string colours;  // light grey on black, or empty for the terminal's own colours
  std::string clear;
  std::function<std::string(int row, int column)> move_to;  // counted from 0 (cup)
  std::string show_cursor;                                  // cnorm
  std::string normal_shape;  // the terminal's default cursor shape, or empty
};

// The controls of the current terminal, with the cells' colours and the cursor's normal shape as
// the terminal was set up with them (each empty for none).
FinalPictureControls terminal_controls(std::string colours, std::string normal_shape);

// The picture on a cleared terminal, in the colours, as far as the terminal has room for it:
// only what differs from the cleared screen is written (a row's text without its blank ends,
// no blank rows). Then the cursor where the picture has it, visible and in the terminal's
// normal shape. The bottom right cell of the terminal is left alone: writing there scrolls
// some terminals.
std::string final_picture(const ScreenPicture& picture, TerminalSize terminal, const Glyphs& glyphs,
                          const FinalPictureControls& controls);

}  // namespace platform
