// One connection to the print spool's scheduler, through the run-time loaded client library:
// the questions the spool port asks about a queue and its jobs, and the requests that make one
// job of one document.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "spool/cups_library.h"
#include "spool/spool_status.h"

namespace platform {

class SpoolConnection {
 public:
  // The scheduler the library is configured for; null when the library is missing or the
  // scheduler cannot be reached within a few seconds.
  static std::unique_ptr<SpoolConnection> open();
  ~SpoolConnection();
  SpoolConnection(const SpoolConnection&) = delete;
  SpoolConnection& operator=(const SpoolConnection&) = delete;

  // The scheduler's default queue, when it has one.
  std::optional<std::string> default_destination();
  // The names of every queue the scheduler has; nothing when it did not answer.
  std::optional<std::vector<std::string>> queue_names();
  // What the scheduler says about `queue`; nothing when it does not know the queue or did not
  // answer (last_answer_was_not_found() tells which).
  std::optional<QueueState> queue_state(const std::string& queue);
  // Whether the last question was answered with "no such queue or job".
  bool last_answer_was_not_found() const;

  // A new job on `queue` for a document of `kind`: its id, 0 when the scheduler refused it.
  int create_job(const std::string& queue, const std::string& title, DocumentKind kind);
  // Sends `bytes` as the job's one document of `kind` and closes the job; false when that
  // failed.
  bool send_document(const std::string& queue, int job, const std::string& bytes,
                     DocumentKind kind);
  // The job's state and what its filters last said; nothing when the scheduler did not tell its
  // state.
  std::optional<JobReport> job_report(int job);
  void cancel_job(const std::string& queue, int job);

 private:
  SpoolConnection(const CupsLibrary& library, http_t* http) : cups_(library), http_(http) {}
  bool last_request_succeeded() const;

  const CupsLibrary& cups_;
  http_t* http_;
};

}  // namespace platform
