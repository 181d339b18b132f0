// The scheduler's answers and the job requests, over one connection kept for the whole run.
#include "spool/spool_connection.h"

#include <sys/socket.h>

#include <array>
#include <iterator>
#include <span>

namespace platform {

namespace {

constexpr int kConnectTimeoutMs = 3000;
// How long one answer may take before the request is given up.
constexpr double kAnswerTimeoutSeconds = 10.0;
constexpr int kUriSize = 1024;
constexpr int kLastDocument = 1;
constexpr int kKeepJobHistory = 0;

// Told by the library that an answer is overdue: give up rather than wait on.
int give_up(http_t* /*http*/, void* /*context*/) {
  return 0;
}

// The scheduler's own address for a queue; the name is a destination name, encoded by the
// library, never interpreted.
std::string printer_uri(const CupsLibrary& cups, const std::string& queue) {
  std::array<char, kUriSize> uri{};
  const http_uri_status_t assembled =
      cups.assemble_uri(HTTP_URI_CODING_ALL, uri.data(), kUriSize, "ipp", nullptr, "localhost",
                        cups.port(), "/printers/%s", queue.c_str());
  return assembled == HTTP_URI_STATUS_OK ? std::string(uri.data()) : std::string();
}

// The text filter's settings for a listing: 10 characters and 6 lines an inch, margins small
// enough that 80 columns fit across both A4 (595 points wide) and Letter (612), and top and
// bottom margins of a quarter inch with no headings, so that a line is never wrapped or cut and
// a sheet ends only where it is full, as on the continuous paper the listing was made for.
struct TextOption {
  const char* name;
  const char* value;
};
constexpr TextOption kTextOptions[] = {
    {"cpi", "10"},      {"lpi", "6"},          {"page-left", "9"}, {"page-right", "9"},
    {"page-top", "18"}, {"page-bottom", "18"}, {"columns", "1"},   {"prettyprint", "false"},
};
// A text-only printer's filter counts its margins in characters and lines and has 80 columns
// across a sheet: no margin left or right, so that a line of 80 characters is never wrapped.
constexpr TextOption kAsciiOptions[] = {{"page-left", "0"}, {"page-right", "0"}};
static_assert(std::size(kAsciiOptions) <= std::size(kTextOptions));

// The job's attributes the port follows.
constexpr const char* kJobState = "job-state";
constexpr const char* kJobImpressions = "job-impressions-completed";
constexpr const char* kJobMessage = "job-printer-state-message";

// Owns an answer of the scheduler.
struct Answer {
  Answer(const CupsLibrary& library, ipp_t* answer) : cups(library), ipp(answer) {}
  ~Answer() {
    if (ipp != nullptr) cups.delete_ipp(ipp);
  }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  const CupsLibrary& cups;
  ipp_t* ipp;
};

}  // namespace

std::unique_ptr<SpoolConnection> SpoolConnection::open() {
  const CupsLibrary* cups = cups_library();
  if (cups == nullptr) return nullptr;
  http_t* http = cups->connect(cups->server(), cups->port(), nullptr, AF_UNSPEC, cups->encryption(),
                               1, kConnectTimeoutMs, nullptr);
  if (http == nullptr) return nullptr;
  cups->set_timeout(http, kAnswerTimeoutSeconds, give_up, nullptr);
  return std::unique_ptr<SpoolConnection>(new SpoolConnection(*cups, http));
}

SpoolConnection::~SpoolConnection() {
  cups_.close(http_);
}

bool SpoolConnection::last_request_succeeded() const {
  return cups_.last_error() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

std::optional<std::string> SpoolConnection::default_destination() {
  ipp_t* request = cups_.new_request(IPP_OP_CUPS_GET_DEFAULT);
  cups_.add_string(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                   "printer-name");
  const Answer answer{cups_, cups_.do_request(http_, request, "/")};
  if (answer.ipp == nullptr || !last_request_succeeded()) return std::nullopt;
  ipp_attribute_t* name = cups_.find_attribute(answer.ipp, "printer-name", IPP_TAG_NAME);
  const char* text = name != nullptr ? cups_.get_string(name, 0, nullptr) : nullptr;
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::string(text);
}

std::optional<std::vector<std::string>> SpoolConnection::queue_names() {
  ipp_t* request = cups_.new_request(IPP_OP_CUPS_GET_PRINTERS);
  cups_.add_string(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                   "printer-name");
  const Answer answer{cups_, cups_.do_request(http_, request, "/")};
  std::vector<std::string> names;
  // A scheduler without queues answers "not found".
  if (last_answer_was_not_found()) return names;
  if (answer.ipp == nullptr || !last_request_succeeded()) return std::nullopt;
  for (ipp_attribute_t* name = cups_.find_attribute(answer.ipp, "printer-name", IPP_TAG_NAME);
       name != nullptr;
       name = cups_.find_next_attribute(answer.ipp, "printer-name", IPP_TAG_NAME)) {
    if (const char* text = cups_.get_string(name, 0, nullptr)) names.emplace_back(text);
  }
  return names;
}

bool SpoolConnection::last_answer_was_not_found() const {
  return cups_.last_error() == IPP_STATUS_ERROR_NOT_FOUND;
}

std::optional<QueueState> SpoolConnection::queue_state(const std::string& queue) {
  const std::string uri = printer_uri(cups_, queue);
  if (uri.empty()) return std::nullopt;
  static const char* const kWanted[] = {"printer-is-accepting-jobs", "printer-state-reasons",
                                        "printer-make-and-model", "document-format-supported"};
  ipp_t* request = cups_.new_request(IPP_OP_GET_PRINTER_ATTRIBUTES);
  cups_.add_string(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  cups_.add_strings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                    std::size(kWanted), nullptr, kWanted);
  const Answer answer{cups_, cups_.do_request(http_, request, "/")};
  if (answer.ipp == nullptr || !last_request_succeeded()) return std::nullopt;

  QueueState state;
  if (ipp_attribute_t* accepting =
          cups_.find_attribute(answer.ipp, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
    state.accepting_jobs = cups_.get_boolean(accepting, 0) != 0;
  }
  if (ipp_attribute_t* reasons =
          cups_.find_attribute(answer.ipp, "printer-state-reasons", IPP_TAG_KEYWORD)) {
    for (int i = 0; i < cups_.get_count(reasons); ++i) {
      if (const char* reason = cups_.get_string(reasons, i, nullptr)) {
        state.reasons.emplace_back(reason);
      }
    }
  }
  if (ipp_attribute_t* model =
          cups_.find_attribute(answer.ipp, "printer-make-and-model", IPP_TAG_TEXT)) {
    if (const char* text = cups_.get_string(model, 0, nullptr)) state.make_and_model = text;
  }
  if (ipp_attribute_t* formats =
          cups_.find_attribute(answer.ipp, "document-format-supported", IPP_TAG_MIMETYPE)) {
    for (int i = 0; i < cups_.get_count(formats); ++i) {
      if (const char* format = cups_.get_string(formats, i, nullptr)) {
        state.formats.emplace_back(format);
      }
    }
  }
  return state;
}

int SpoolConnection::create_job(const std::string& queue, const std::string& title,
                                DocumentKind kind) {
  std::span<const TextOption> chosen;
  if (kind == DocumentKind::Text) chosen = kTextOptions;
  if (kind == DocumentKind::Ascii) chosen = kAsciiOptions;
  // The library takes the options as modifiable strings but only reads them.
  std::array<cups_option_t, std::size(kTextOptions)> options{};
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    options[i].name = const_cast<char*>(chosen[i].name);
    options[i].value = const_cast<char*>(chosen[i].value);
  }
  return cups_.create_job(http_, queue.c_str(), title.c_str(), static_cast<int>(chosen.size()),
                          chosen.empty() ? nullptr : options.data());
}

bool SpoolConnection::send_document(const std::string& queue, int job, const std::string& bytes,
                                    DocumentKind kind) {
  // Raw: the queue hands the bytes to the printer as they are, with no filter in between. Text:
  // the queue's filters render it for its printer.
  const char* format = kind == DocumentKind::Raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT;
  if (cups_.start_document(http_, queue.c_str(), job, nullptr, format, kLastDocument) !=
      HTTP_STATUS_CONTINUE) {
    return false;
  }
  const bool written =
      bytes.empty() ||
      cups_.write_request_data(http_, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
  // The document is finished even after a failed write, so the connection is free again.
  const bool finished =
      cups_.finish_document(http_, queue.c_str()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
  return written && finished;
}

std::optional<JobReport> SpoolConnection::job_report(int job) {
  std::array<char, kUriSize> uri{};
  if (cups_.assemble_uri(HTTP_URI_CODING_ALL, uri.data(), kUriSize, "ipp", nullptr, "localhost",
                         cups_.port(), "/jobs/%d", job) != HTTP_URI_STATUS_OK) {
    return std::nullopt;
  }
  ipp_t* request = cups_.new_request(IPP_OP_GET_JOB_ATTRIBUTES);
  cups_.add_string(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.data());
  static const char* const kWanted[] = {kJobState, kJobImpressions, kJobMessage};
  cups_.add_strings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                    std::size(kWanted), nullptr, kWanted);
  const Answer answer{cups_, cups_.do_request(http_, request, "/")};
  if (answer.ipp == nullptr || !last_request_succeeded()) return std::nullopt;
  ipp_attribute_t* state = cups_.find_attribute(answer.ipp, kJobState, IPP_TAG_ENUM);
  if (state == nullptr) return std::nullopt;
  JobReport report;
  report.state = cups_.get_integer(state, 0);
  if (ipp_attribute_t* impressions =
          cups_.find_attribute(answer.ipp, kJobImpressions, IPP_TAG_INTEGER)) {
    report.impressions = cups_.get_integer(impressions, 0);
  }
  if (ipp_attribute_t* message = cups_.find_attribute(answer.ipp, kJobMessage, IPP_TAG_TEXT)) {
    if (const char* text = cups_.get_string(message, 0, nullptr)) report.message = text;
  }
  return report;
}

void SpoolConnection::cancel_job(const std::string& queue, int job) {
  cups_.cancel_job(http_, queue.c_str(), job, kKeepJobHistory);
}

}  // namespace platform
