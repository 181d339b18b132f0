// What the operations' work says, shown on the screen: the dialogue's side of the split.
#pragma once

#include "console/console.h"
#include "operations/work.h"
#include "output/output.h"

namespace operations {

class ScreenTelling final : public Telling {
 public:
  explicit ScreenTelling(console::Console& console) : console_(console) {}

  // The bell (with its Break check), then the words as a line where the cursor stands.
  void not_initialised() override {
    console_.sound_bell();
    console::write_text(console_.screen(), "KORVENT.DIR not initialized.", true);
  }
  // Each dot is shown as its pass begins.
  void sorting_pass() override {
    console::write_text(console_.screen(), ".");
    console_.present();
  }

 private:
  console::Console& console_;
};

}  // namespace operations
