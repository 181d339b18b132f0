// A printer port that shows the screen before every call that may wait on the printer, so
// that what was written before a slow listing is on the display while the printer works.
#pragma once

#include <cstdint>
#include <string>

#include "console/presenter.h"
#include "console/printer.h"

namespace console {

class PresentingPrinterPort final : public PrinterPort {
 public:
  PresentingPrinterPort(PrinterPort& port, Presenter& presenter)
      : port_(port), presenter_(presenter) {}

  bool present() const override {
    presenter_.present();
    return port_.present();
  }
  bool may_be_present() const override { return port_.may_be_present(); }
  void initialise() override {
    presenter_.present();
    port_.initialise();
  }
  std::uint8_t send(std::uint8_t byte) override {
    presenter_.present();
    return port_.send(byte);
  }
  std::uint8_t end_document() override {
    presenter_.present();
    return port_.end_document();
  }
  std::string name() const override { return port_.name(); }
  std::string last_error() const override { return port_.last_error(); }

 private:
  PrinterPort& port_;
  Presenter& presenter_;
};

}  // namespace console
