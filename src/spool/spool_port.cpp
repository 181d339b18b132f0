// The spool port: learns the queue when printing begins, one job per listing, followed to its
// end, cancelled when the listing does not reach its end.
#include "spool/spool_port.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "spool/cups_library.h"
#include "spool/spool_text.h"

namespace platform {

namespace {

using namespace std::chrono_literals;

constexpr const char* kJobTitle = "KORVENT.DIR";
constexpr std::uint8_t kIoError = console::printer_status::kIoError;
// How long the end of a listing waits for its job: long enough for the filters of a local queue
// to fail or to hand the document to the printer, short enough not to wait for a slow printer
// to finish printing.
constexpr auto kJobPatience = 15s;
constexpr auto kJobLookInterval = 100ms;
// A queue stopped by hand keeps its jobs waiting; one that stops while the job is printing
// was stopped by its printer's trouble.
constexpr std::string_view kPaused = "paused";

bool is_paused(const QueueState& state) {
  for (const std::string& reason : state.reasons) {
    if (reason == kPaused) return true;
  }
  return false;
}

}  // namespace

SpoolPort::~SpoolPort() {
  cancel_job();
}

bool SpoolPort::present() const {
  if (!learned_) learn();
  return connection_ != nullptr;
}

// No library, no scheduler, no default queue or a queue the scheduler does not know: no
// printer, and the connection is let go.
void SpoolPort::learn() const {
  learned_ = true;
  connection_ = SpoolConnection::open();
  if (!connection_) {
    last_error_ = cups_library() == nullptr ? "the print spool's library is not installed"
                                            : "the print spool's scheduler does not answer";
    return;
  }
  if (queue_.empty()) {
    std::optional<std::string> fallback = connection_->default_destination();
    destination_ = fallback.value_or(std::string());
  } else {
    destination_ = queue_;
  }
  const std::optional<QueueState> state =
      destination_.empty() ? std::nullopt : connection_->queue_state(destination_);
  if (!state) {
    if (destination_.empty()) {
      last_error_ = "the print spool has no default queue";
    } else {
      last_error_ = connection_->last_answer_was_not_found()
                        ? "the print spool has no such queue"
                        : "the print spool's scheduler does not answer";
    }
    connection_.reset();
    return;
  }
  kind_ = forced_.value_or(document_kind(*state));
}

std::string SpoolPort::name() const {
  if (!queue_.empty()) return "spool queue " + queue_;
  if (!destination_.empty()) return "spool queue " + destination_ + " (the default)";
  return "the print spool's default queue";
}

std::uint8_t SpoolPort::trouble(std::uint8_t status, std::string words) {
  last_error_ = status == 0 ? std::string() : std::move(words);
  return status;
}

std::uint8_t SpoolPort::send(std::uint8_t byte) {
  if (!present()) return kIoError;
  if (job_ == 0) {
    if (const std::uint8_t status = start_job(); status != 0) return status;
  }
  document_.push_back(static_cast<char>(byte));
  return 0;
}

// A queue that has gone since it was learned refuses the job like one that rejects jobs.
std::uint8_t SpoolPort::start_job() {
  const std::optional<QueueState> state = connection_->queue_state(destination_);
  if (!state) return trouble(kIoError, "the queue is gone or the scheduler does not answer");
  if (const std::uint8_t status = status_at_job_start(*state); status != 0) {
    return trouble(status, state->accepting_jobs ? troubling_reasons(state->reasons)
                                                 : "the queue does not accept jobs");
  }
  paused_at_start_ = is_paused(*state);
  job_ = connection_->create_job(destination_, kJobTitle, kind_);
  if (job_ == 0) return trouble(kIoError, "the scheduler refused the job");
  document_.clear();
  return 0;
}

std::uint8_t SpoolPort::end_document() {
  if (job_ == 0) return 0;
  const std::string document = kind_ == DocumentKind::Text    ? listing_as_text(document_)
                               : kind_ == DocumentKind::Ascii ? listing_as_ascii(document_)
                                                              : document_;
  if (!connection_->send_document(destination_, job_, document, kind_)) {
    cancel_job();
    return trouble(kIoError, "the scheduler did not take the listing");
  }
  const int job = std::exchange(job_, 0);
  document_.clear();
  return follow_job(job);
}

// The job's end as the printer status: a job that failed (the scheduler aborted or cancelled
// it, a filter or the backend gave up) is a device fault, and so is a queue that stopped while
// the job waited on it; the queue's troubles count as they would at a character. A job handed
// to a queue that was stopped already waits for it to start again, and is told at the end.
std::uint8_t SpoolPort::follow_job(int job) {
  const auto deadline = std::chrono::steady_clock::now() + kJobPatience;
  for (;;) {
    const std::optional<JobReport> report = connection_->job_report(job);
    const std::optional<QueueState> queue = connection_->queue_state(destination_);
    if (!report || !queue) {
      return trouble(kIoError, "the scheduler does not answer about job " + std::to_string(job));
    }
    const JobProgress progress = job_progress(*report, kind_);
    const std::uint8_t status = status_at_job_end(progress, queue->reasons);
    if (progress != JobProgress::Waiting || status != 0) {
      std::string words = "job " + std::to_string(job) + " " + job_state_words(report->state);
      if (progress == JobProgress::Failed && !report->message.empty()) {
        words += " (" + report->message + ")";
      }
      if (const std::string reasons = troubling_reasons(queue->reasons); !reasons.empty()) {
        words += ": " + reasons;
      }
      return trouble(status, std::move(words));
    }
    if (is_paused(*queue)) {
      if (!paused_at_start_) return trouble(kIoError, "the queue stopped while printing");
      waiting_jobs_.push_back(job);
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) return status;
    std::this_thread::sleep_for(kJobLookInterval);
  }
}

std::string SpoolPort::notice_at_end() const {
  if (waiting_jobs_.empty()) return {};
  std::string jobs;
  for (const int job : waiting_jobs_) {
    if (!jobs.empty()) jobs += ", ";
    jobs += std::to_string(job);
  }
  const bool one = waiting_jobs_.size() == 1;
  return std::string(one ? "job " : "jobs ") + jobs + (one ? " waits" : " wait") + " in " + name() +
         ": the queue is stopped";
}

void SpoolPort::cancel_job() {
  if (job_ == 0) return;
  connection_->cancel_job(destination_, job_);
  job_ = 0;
  document_.clear();
}

}  // namespace platform
