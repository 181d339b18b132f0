// A print file: the printer's bytes appended to a file, exactly as they are sent.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "output/printer.h"
#include "posix/descriptor.h"

namespace platform {

// The file is opened for appending, and created when missing, only when the first byte is
// printed, so a run that prints nothing leaves no empty file behind. A file that cannot be
// opened or written reports the status of the error: a full disk is out of paper, anything
// else an I/O error.
class PrintFile final : public console::PrinterPort {
 public:
  explicit PrintFile(std::string path) : path_(std::move(path)) {}

  bool present() const override { return true; }
  // A file has nothing to reset.
  void initialise() override {}
  bool initialising_may_wait() const override { return false; }
  std::uint8_t send(std::uint8_t byte) override;
  std::string name() const override { return path_; }
  // The error of the last byte's open or write.
  std::string last_error() const override { return last_error_; }

 private:
  // 0 when the file is open, else the errno of the failed open.
  int ensure_open();
  std::uint8_t refused(int error);

  std::string path_;
  UniqueDescriptor fd_;
  std::string last_error_;
};

}  // namespace platform
