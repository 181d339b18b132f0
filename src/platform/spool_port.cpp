// The spool port: learns the queue when printing begins, one job per listing, cancelled when
// the listing does not reach its end.
#include "platform/spool_port.h"

#include <utility>

namespace platform {

namespace {
constexpr const char* kJobTitle = "KORVENT.DIR";
constexpr std::uint8_t kIoError = console::printer_status::kIoError;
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
  if (!connection_) return;
  if (queue_.empty()) {
    std::optional<std::string> fallback = connection_->default_destination();
    destination_ = fallback.value_or(std::string());
  } else {
    destination_ = queue_;
  }
  if (destination_.empty() || !connection_->queue_state(destination_)) connection_.reset();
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
  if (!state) return kIoError;
  if (const std::uint8_t status = status_at_job_start(*state); status != 0) return status;
  job_ = connection_->create_job(destination_, kJobTitle);
  if (job_ == 0) return kIoError;
  document_.clear();
  return 0;
}

std::uint8_t SpoolPort::end_document() {
  if (job_ == 0) return 0;
  if (!connection_->send_document(destination_, job_, document_)) {
    cancel_job();
    return kIoError;
  }
  job_ = 0;
  document_.clear();
  const std::optional<QueueState> state = connection_->queue_state(destination_);
  return state ? status_from_state_reasons(state->reasons) : kIoError;
}

void SpoolPort::cancel_job() {
  if (job_ == 0) return;
  connection_->cancel_job(destination_, job_);
  job_ = 0;
  document_.clear();
}

}  // namespace platform
