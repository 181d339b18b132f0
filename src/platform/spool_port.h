// The print spool as the printer: one raw job per listing on a queue of the system's spool.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/printer.h"
#include "platform/spool_connection.h"

namespace platform {

// Nothing is learned at start-up: whether the spool and the queue are there (the library, the
// scheduler, the default queue when no queue is named) is learned when the printer stream asks,
// as the first character is printed. The first character of a listing creates its job, after
// a look at the queue's state; the listing's bytes are kept and handed over as the job's one
// document at end_document(), when the queue's state is looked at again. A job still open when
// the port goes (a failure or a Break in the middle of a listing) is cancelled.
class SpoolPort final : public console::PrinterPort {
 public:
  // `queue` empty: the scheduler's default queue.
  explicit SpoolPort(std::string queue) : queue_(std::move(queue)) {}
  ~SpoolPort() override;
  SpoolPort(const SpoolPort&) = delete;
  SpoolPort& operator=(const SpoolPort&) = delete;

  bool may_be_present() const override { return true; }
  bool present() const override;
  // A queue has nothing to reset.
  void initialise() override {}
  std::uint8_t send(std::uint8_t byte) override;
  std::uint8_t end_document() override;

 private:
  void learn() const;
  std::uint8_t start_job();
  void cancel_job();

  std::string queue_;
  // Learned on the first question, then kept for the run.
  mutable bool learned_ = false;
  mutable std::unique_ptr<SpoolConnection> connection_;
  mutable std::string destination_;
  int job_ = 0;  // the listing's job, 0 between listings
  std::string document_;
};

}  // namespace platform
