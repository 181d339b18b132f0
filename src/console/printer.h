// The printer: the port interface the platform implements, and the printer stream that keeps
// the column counter and turns the port's status after every character into failures.
#pragma once

#include <cstdint>

#include "console/line_sink.h"

namespace console {

// Status bits as the PC BIOS printer service reports them.
namespace printer_status {
inline constexpr std::uint8_t kTimeOut = 1;
inline constexpr std::uint8_t kIoError = 8;
inline constexpr std::uint8_t kOutOfPaper = 32;
}  // namespace printer_status

// The first parallel printer, or whatever stands in for it.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Whether the machine has the port at all (learned at start-up).
  virtual bool present() const = 0;
  // Resets the printer once at start-up.
  virtual void initialise() = 0;
  // Sends one byte and returns the status bits after it.
  virtual std::uint8_t send(std::uint8_t byte) = 0;
  // A listing has sent its last line (a spool completes its job); nothing for plain ports.
  virtual void end_document() {}
};

class PrinterStream final : public LineSink {
 public:
  explicit PrinterStream(PrinterPort& port) : port_(port) {}

  // Line width 80, column counter 0, the port initialised if the machine has it.
  void start_up();

  int width() const override { return kPrinterWidth; }
  int used() const override { return column_; }
  // Sent unchanged; a carriage return is followed by a line feed; counts columns and ends a full
  // line; failures 27, 25, 24 from the status, 68 when there is no printer.
  void put(std::uint8_t ch) override;
  void line_end() override;
  void end_document() { port_.end_document(); }

 private:
  static constexpr int kPrinterWidth = 80;
  void send(std::uint8_t byte);

  PrinterPort& port_;
  bool present_ = false;
  int column_ = 0;
};

}  // namespace console
