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
  // Whether the machine has the port at all. The printer stream asks when the first character
  // is printed, so a port may learn it only then.
  virtual bool present() const = 0;
  // Asked at start-up instead, to decide the reset: a port that learns present() late (the
  // print spool) answers yes so that start-up stays quick.
  virtual bool may_be_present() const { return present(); }
  // Resets the printer once at start-up.
  virtual void initialise() = 0;
  // Sends one byte and returns the status bits after it.
  virtual std::uint8_t send(std::uint8_t byte) = 0;
  // A listing has sent its last line: a spool completes its job and returns the status bits
  // then; nothing for plain ports.
  virtual std::uint8_t end_document() { return 0; }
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
  // The listing's end handed to the port; its status raises failures like a character's.
  void end_document();

 private:
  static constexpr int kPrinterWidth = 80;
  void send(std::uint8_t byte);

  PrinterPort& port_;
  bool present_ = false;
  bool asked_ = false;  // whether present() has been asked since start-up
  int column_ = 0;
};

}  // namespace console
