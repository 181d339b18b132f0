// A destination of line output, the screen or the printer: the item and template writers of
// output.h lay out their text through this and know nothing else of where it goes.
#pragma once

#include <cstdint>

namespace console {

class LineSink {
 public:
  virtual ~LineSink() = default;

  // Characters a line holds: 80 (or 40 on a 40-column screen).
  virtual int width() const = 0;
  // Characters already on the current line: the cursor column minus 1, or the printer's column
  // counter.
  virtual int used() const = 0;
  // One character with the destination's own rules for control codes.
  virtual void put(std::uint8_t ch) = 0;
  virtual void line_end() = 0;
};

}  // namespace console
