// The character the terminal shows for each code page 437 byte: its picture where the locale can
// show it in one cell, its ASCII stand-in where it cannot.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

namespace platform {

struct Glyph {
  wchar_t wide = L' ';     // for the curses library
  std::string text = " ";  // the same in the locale's multibyte form
};

// The byte's glyph in the current locale (LC_CTYPE).
Glyph locale_glyph(std::uint8_t byte);

// Each byte's glyph, looked up the first time it is asked for: a run shows a few dozen of the
// 256 bytes, and looking all of them up in the locale would cost every start.
class Glyphs {
 public:
  using LookUp = Glyph (*)(std::uint8_t byte);

  // The current locale's, which stays the run's from here on.
  Glyphs() : Glyphs(locale_glyph) {}
  explicit Glyphs(LookUp look_up) : look_up_(look_up) {}

  wchar_t wide(std::uint8_t byte) const { return of(byte).wide; }
  const std::string& text(std::uint8_t byte) const { return of(byte).text; }

 private:
  const Glyph& of(std::uint8_t byte) const {
    if (!looked_up_.test(byte)) {
      glyphs_[byte] = look_up_(byte);
      looked_up_.set(byte);
    }
    return glyphs_[byte];
  }

  LookUp look_up_;
  mutable std::bitset<256> looked_up_;
  mutable std::array<Glyph, 256> glyphs_;
};

}  // namespace platform
