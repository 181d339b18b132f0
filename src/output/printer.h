// The printer: the port interface the platform implements, and the printer stream that keeps
// the column counter and turns the port's status after every character into failures.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "output/line_sink.h"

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
  // Whether that reset may keep the program waiting, so that the screen is shown before it; a
  // port with nothing to reset says no, and the start-up goes straight on to the first menu.
  virtual bool initialising_may_wait() const { return true; }
  // Sends one byte and returns the status bits after it.
  virtual std::uint8_t send(std::uint8_t byte) = 0;
  // The stream is about to send the carriage return and line feed that end a printed line (its
  // own line end, or a full line's); a carriage return of the text itself comes without it.
  // Nothing for a printer, to which both are the same.
  virtual void line_ends() {}
  // A listing has sent its last line: a spool completes its job and returns the status bits
  // then; nothing for plain ports.
  virtual std::uint8_t end_document() { return 0; }
  // The printer in plain words for messages ("/dev/lp0", "spool queue office"); for a port
  // without a printer, what was looked for.
  virtual std::string name() const = 0;
  // The system's own words for the last status that was not clean (a write's error text, the
  // spool's reason), or for why there is no printer; empty when it has none.
  virtual std::string last_error() const { return {}; }
  // What the printer still has to tell once the program has ended, in one line: listings handed
  // over that wait where nothing prints them (a stopped queue); empty when it has nothing.
  virtual std::string notice_at_end() const { return {}; }
};

class PrinterStream final : public LineSink {
 public:
  // `before_slow_step` is called before every port call that may wait on the printer: the
  // program brings its screen up to date there, so the work shows as it happens.
  explicit PrinterStream(
      PrinterPort& port, std::function<void()> before_slow_step = [] {})
      : port_(port), before_slow_step_(std::move(before_slow_step)) {}

  // Line width 80, column counter 0, no lines printed, the port initialised if the machine has
  // it.
  void start_up();

  int width() const override { return kPrinterWidth; }
  int used() const override { return column_; }
  // Sent unchanged; a carriage return is followed by a line feed; counts columns and ends a full
  // line; failures 27, 25, 24 from the status, 68 when there is no printer, each with a reason
  // that names the printer and what its status says.
  void put(std::uint8_t ch) override;
  void line_end() override;
  // The listing's end handed to the port; its status raises failures like a character's.
  void end_document();
  // The lines of the current document the printer has taken to their line feed, counted from
  // start-up or the last document's end; nothing once the document has been handed to the port
  // at its end and not completed there, since how far a spool got is not known then.
  std::optional<int> lines_printed() const;

 private:
  static constexpr int kPrinterWidth = 80;
  void send(std::uint8_t byte);
  void check_status(std::uint8_t status) const;

  PrinterPort& port_;
  std::function<void()> before_slow_step_;
  bool present_ = false;
  bool asked_ = false;  // whether present() has been asked since start-up
  int column_ = 0;
  int lines_ = 0;
  bool handed_over_ = false;  // end_document() reached the port and did not complete
};

}  // namespace console
