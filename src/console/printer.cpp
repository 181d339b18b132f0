// The printer stream: characters sent unchanged with a line feed after each carriage return,
// the column counter that ends a full line, and the port's status turned into failures.
#include "console/printer.h"

#include "trap/failure.h"

namespace console {

namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kFirstPrintable = 32;

// The status after one byte, in the order the conditions are looked at.
void check_status(std::uint8_t status) {
  using namespace printer_status;
  const bool io_error = (status & kIoError) != 0;
  if (io_error && (status & kOutOfPaper) != 0) throw trap::Failure(trap::FailureCode::OutOfPaper);
  if (io_error) throw trap::Failure(trap::FailureCode::DeviceFault);
  if ((status & kTimeOut) != 0) throw trap::Failure(trap::FailureCode::DeviceTimeout);
  // Out of paper without an I/O error raises nothing.
}

}  // namespace

void PrinterStream::start_up() {
  column_ = 0;
  asked_ = false;
  if (port_.may_be_present()) port_.initialise();
}

void PrinterStream::put(std::uint8_t ch) {
  send(ch);
  if (ch == kCarriageReturn) {
    send(kLineFeed);
    column_ = 0;
  } else if (ch >= kFirstPrintable) {
    ++column_;
    if (column_ == kPrinterWidth) line_end();
  }
}

void PrinterStream::line_end() {
  send(kCarriageReturn);
  send(kLineFeed);
  column_ = 0;
}

void PrinterStream::end_document() {
  check_status(port_.end_document());
}

void PrinterStream::send(std::uint8_t byte) {
  // Asked at the first character rather than at start-up, so a port that must look for its
  // printer does so only when something is printed.
  if (!asked_) {
    present_ = port_.may_be_present() && port_.present();
    asked_ = true;
  }
  if (!present_) throw trap::Failure(trap::FailureCode::DeviceUnavailable);
  check_status(port_.send(byte));
}

}  // namespace console
