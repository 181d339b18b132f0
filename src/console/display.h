// The display interface the platform implements: a view of the screen model.
#pragma once

namespace console {

class Screen;

class Display {
 public:
  virtual ~Display() = default;
  // Brings the real display up to date with the model (cells, cursor, its visibility and shape).
  virtual void show(const Screen& screen) = 0;
  // The model's last picture, at the program end. A display that puts a picture of its own in
  // place when it is given back may keep this one for then instead of showing it.
  virtual void show_last(const Screen& screen) { show(screen); }
};

}  // namespace console
