// The character the terminal shows for each code page 437 byte: its picture where the locale can
// show it in one cell, its ASCII stand-in where it cannot.
#pragma once

#include <array>
#include <string>

namespace platform {

struct Glyphs {
  std::array<wchar_t, 256> wide{};    // for the curses library
  std::array<std::string, 256> text;  // the same in the locale's multibyte form
};

// Looked up in the current locale (LC_CTYPE).
Glyphs locale_glyphs();

}  // namespace platform
