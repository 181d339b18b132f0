// Standard output as the printer (`--printer=-`): the listing's own bytes for a pipe into
// another program or a file the shell opened.
#pragma once

#include <cstdint>
#include <string>

#include "output/printer.h"

namespace platform {

// Each line is written when its line feed comes, so a reader gets whole lines as they are
// printed and a line the printer took has gone out. A write that fails reports the status of
// its error (a closed pipe or any other error an I/O error, a full disk out of paper).
class StandardOutputPort final : public console::PrinterPort {
 public:
  bool present() const override { return true; }
  // A pipe has nothing to reset.
  void initialise() override {}
  std::uint8_t send(std::uint8_t byte) override;
  // Whatever followed the last line feed.
  std::uint8_t end_document() override;
  std::string name() const override { return "standard output"; }
  std::string last_error() const override { return last_error_; }

 private:
  std::uint8_t write_pending();

  std::string pending_;
  std::string last_error_;
};

}  // namespace platform
