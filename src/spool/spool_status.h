// How the print spool's view of a queue becomes the PC BIOS printer status bits (its
// printer-state-reasons keywords, whether it takes jobs at all, how a job ended), and what kind
// of document a queue is given: the listing's own bytes or text for its filters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What the scheduler says about one queue.
struct QueueState {
  bool accepting_jobs = true;
  std::vector<std::string> reasons;  // printer-state-reasons keywords, "none" when all is well
  std::string make_and_model;        // printer-make-and-model
  std::vector<std::string> formats;  // document-format-supported
};

// The status bits for the queue's reasons. Keywords are matched by prefix, since they carry a
// severity suffix: a reason that is only a warning or a report raises nothing; paper, off-line
// and connection troubles count with an -error suffix or none; any other reason only as -error.
std::uint8_t status_from_state_reasons(const std::vector<std::string>& reasons);

// The reasons that raise status bits, in the scheduler's own keywords, joined by ", "; empty when
// none does.
std::string troubling_reasons(const std::vector<std::string>& reasons);

// The status a new job meets: a queue that refuses jobs is an I/O error, else its reasons.
std::uint8_t status_at_job_start(const QueueState& state);

// How a listing is handed to a queue.
enum class DocumentKind {
  Raw,    // the listing's bytes, untouched, straight to the printer
  Text,   // UTF-8 text/plain, rendered by the queue's filters for its printer
  Ascii,  // text/plain of ASCII characters only, for a printer that prints nothing else
};

// The kind a queue needs, from what the scheduler reports about it. A queue without a driver
// says so in its make and model ("Local Raw Printer"), and so does a text-only driver ("Generic
// Text-Only Printer"); a queue that cannot take text at all gets the bytes as its only chance.
// Every other queue (a driver, a driverless printer, a class) gets text.
DocumentKind document_kind(const QueueState& state);

// The `--printer=` spellings of the spool: "spool" and "spool:QUEUE" choose the kind from the
// queue, "spool-raw[:QUEUE]" and "spool-text[:QUEUE]" force one. An empty queue is the
// scheduler's default one.
struct SpoolDestination {
  std::string queue;
  std::optional<DocumentKind> forced;
};
std::optional<SpoolDestination> parse_spool_destination(std::string_view destination);

// Where a job stands, as the scheduler's job-state enumeration tells it.
enum class JobProgress {
  Waiting,   // pending or processing: not done yet
  Finished,  // completed
  Failed,    // stopped, cancelled, aborted, or held since it could not be sent: not printed
};
JobProgress job_progress(int job_state);

// What the scheduler says about one job.
struct JobReport {
  int state = 0;                   // job-state
  std::optional<int> impressions;  // job-impressions-completed, when told
  std::string message;             // job-printer-state-message: the last words of its filters
};

// Where a job stands, a completed one included: a document the queue's filters rendered (never
// the raw bytes) that they completed without a single page and with words of their own was
// given up by a filter that does not say so in its exit status, and is not printed.
JobProgress job_progress(const JobReport& report, DocumentKind kind);
// The job-state value in the scheduler's own keyword ("aborted"), or its number when unknown.
std::string job_state_words(int job_state);

// The status of a job's end: the queue's reasons, and a device fault when the job failed.
std::uint8_t status_at_job_end(JobProgress progress, const std::vector<std::string>& reasons);

}  // namespace platform
