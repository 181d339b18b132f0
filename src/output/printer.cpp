// The printer stream: characters sent unchanged with a line feed after each carriage return,
// the column counter that ends a full line, and the port's status turned into failures.
#include "output/printer.h"

#include <string>
#include <string_view>
#include <utility>

#include "codepage/control_codes.h"
#include "trap/failure.h"

namespace console {

namespace {

constexpr std::uint8_t kFirstPrintable = 32;

// "<printer>: <what the status says> (<the system's words>)".
std::string status_reason(const PrinterPort& port, std::string_view words,
                          std::string_view usual_detail) {
  std::string reason = port.name() + ": ";
  reason += words;
  std::string detail = port.last_error();
  if (detail.empty()) detail = usual_detail;
  if (!detail.empty()) reason += " (" + detail + ")";
  return reason;
}

}  // namespace

// The status after one byte, in the order the conditions are looked at.
void PrinterStream::check_status(std::uint8_t status) const {
  using namespace printer_status;
  using trap::Failure;
  using trap::FailureCode;
  const bool io_error = (status & kIoError) != 0;
  if (io_error && (status & kOutOfPaper) != 0) {
    throw Failure(FailureCode::OutOfPaper, status_reason(port_, "out of paper", ""));
  }
  if (io_error) throw Failure(FailureCode::DeviceFault, status_reason(port_, "device fault", ""));
  if ((status & kTimeOut) != 0) {
    throw Failure(FailureCode::DeviceTimeout, status_reason(port_, "not answering", "timed out"));
  }
  // Out of paper without an I/O error raises nothing.
}

void PrinterStream::start_up() {
  column_ = 0;
  lines_ = 0;
  handed_over_ = false;
  asked_ = false;
  if (port_.may_be_present()) {
    if (port_.initialising_may_wait()) before_slow_step_();
    port_.initialise();
  }
}

void PrinterStream::put(std::uint8_t ch) {
  send(ch);
  if (ch == code::kCarriageReturn) {
    send(code::kLineFeed);
    column_ = 0;
    ++lines_;
  } else if (ch >= kFirstPrintable) {
    ++column_;
    if (column_ == kPrinterWidth) line_end();
  }
}

void PrinterStream::line_end() {
  port_.line_ends();
  send(code::kCarriageReturn);
  send(code::kLineFeed);
  column_ = 0;
  ++lines_;
}

void PrinterStream::end_document() {
  handed_over_ = true;
  before_slow_step_();
  check_status(port_.end_document());
  handed_over_ = false;
  lines_ = 0;
}

std::optional<int> PrinterStream::lines_printed() const {
  if (handed_over_) return std::nullopt;
  return lines_;
}

void PrinterStream::send(std::uint8_t byte) {
  // Asked at the first character rather than at start-up, so a port that must look for its
  // printer does so only when something is printed.
  if (!asked_) {
    before_slow_step_();
    present_ = port_.may_be_present() && port_.present();
    asked_ = true;
  }
  if (!present_) {
    std::string reason = "no printer: " + port_.name();
    if (const std::string why = port_.last_error(); !why.empty()) reason += ": " + why;
    throw trap::Failure(trap::FailureCode::DeviceUnavailable, std::move(reason));
  }
  before_slow_step_();
  check_status(port_.send(byte));
}

}  // namespace console
