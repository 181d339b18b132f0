// The print spool as the printer: one job per listing on a queue of the system's spool, the
// listing's own bytes for a queue without a driver, text for one with a driver.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/printer.h"
#include "spool/spool_connection.h"
#include "spool/spool_status.h"

namespace platform {

// Nothing is learned at start-up: whether the spool and the queue are there (the library, the
// scheduler, the default queue when no queue is named) and what kind of document the queue
// takes is learned when the printer stream asks, as the first character is printed. The first
// character of a listing creates its job, after a look at the queue's state; the listing's
// bytes are kept and handed over as the job's one document at end_document(), which then
// follows the job for a while: until it is done, has failed, or the queue shows a trouble. A
// job handed to a queue that was stopped already waits there and is told at the end. A job
// still open when the port goes (a failure or a Break in the middle of a listing) is cancelled.
class SpoolPort final : public console::PrinterPort {
 public:
  // `queue` empty: the scheduler's default queue. `forced`: the kind of document whatever the
  // queue is; otherwise the queue's own attributes decide.
  explicit SpoolPort(std::string queue, std::optional<DocumentKind> forced = std::nullopt)
      : queue_(std::move(queue)), forced_(forced) {}
  ~SpoolPort() override;
  SpoolPort(const SpoolPort&) = delete;
  SpoolPort& operator=(const SpoolPort&) = delete;

  bool may_be_present() const override { return true; }
  bool present() const override;
  // A queue has nothing to reset.
  void initialise() override {}
  bool initialising_may_wait() const override { return false; }
  std::uint8_t send(std::uint8_t byte) override;
  std::uint8_t end_document() override;
  // "spool queue NAME", or the default queue as far as it is known.
  std::string name() const override;
  // Why there is no printer, or what troubled the queue or the job at the last status.
  std::string last_error() const override { return last_error_; }
  // The jobs left waiting in a queue that was stopped when they were handed over, with the
  // queue's name.
  std::string notice_at_end() const override;

 private:
  void learn() const;
  std::uint8_t start_job();
  std::uint8_t follow_job(int job);
  void cancel_job();
  // The status, with the words that say what it means.
  std::uint8_t trouble(std::uint8_t status, std::string words);

  std::string queue_;
  std::optional<DocumentKind> forced_;
  // Learned on the first question, then kept for the run.
  mutable bool learned_ = false;
  mutable std::unique_ptr<SpoolConnection> connection_;
  mutable std::string destination_;
  mutable DocumentKind kind_ = DocumentKind::Raw;
  int job_ = 0;                   // the listing's job, 0 between listings
  bool paused_at_start_ = false;  // whether the queue was stopped when the job was made
  std::string document_;
  mutable std::string last_error_;
  std::vector<int> waiting_jobs_;  // handed over to a stopped queue
};

}  // namespace platform
