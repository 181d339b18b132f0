// A printer device: a character device such as /dev/lp0 or /dev/usb/lp0, its status read from
// the parallel driver where the device has one, each byte's write bounded in time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "output/printer.h"
#include "posix/descriptor.h"

namespace platform {

// How long one byte may wait for the printer to take it before it counts as a time-out.
inline constexpr std::chrono::milliseconds kPrinterTimeOut{10'000};

// Opened at once, without waiting for the printer. A node without a port behind it (ENXIO,
// ENODEV) is no printer; a port that refuses to be opened (permission, busy) is a printer that
// reports an I/O error for every byte, opened again at each byte in case it has become free.
// Devices that answer LPGETSTATUS are told to abort on paper-out and errors instead of waiting,
// are reset at initialise(), and add their line status to every byte's status; others are
// judged by their write errors alone.
class PrinterDevice final : public console::PrinterPort {
 public:
  explicit PrinterDevice(std::string path, std::chrono::milliseconds time_out = kPrinterTimeOut);

  bool present() const override { return present_; }
  void initialise() override;
  std::uint8_t send(std::uint8_t byte) override;
  std::string name() const override { return path_; }
  // The error of the last byte's open or write, or of the open that found no port.
  std::string last_error() const override { return last_error_; }

 private:
  // 0 when the device is open, else the errno of the failed open.
  int ensure_open();
  void learn_driver();
  std::uint8_t line_status() const;

  std::string path_;
  std::chrono::milliseconds time_out_;
  UniqueDescriptor fd_;
  bool present_ = true;
  bool has_line_status_ = false;
  std::string last_error_;
};

}  // namespace platform
