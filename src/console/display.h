// The display interface the platform implements: a view of the screen model.
#pragma once

namespace console {

class Screen;

class Display {
 public:
  virtual ~Display() = default;
  // Brings the real display up to date with the model (cells, cursor, its visibility and shape).
  virtual void show(const Screen& screen) = 0;
};

}  // namespace console
