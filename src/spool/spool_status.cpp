// Printer status bits from a spool queue's state reasons and its jobs' ends; the kind of
// document a queue takes.
#include "spool/spool_status.h"

#include <algorithm>
#include <iterator>

#include "output/printer.h"

namespace platform {

namespace {

using namespace console::printer_status;

struct ReasonStatus {
  std::string_view prefix;
  std::uint8_t status;
};

constexpr ReasonStatus kKnownReasons[] = {
    {"media-empty", kOutOfPaper | kIoError},
    {"media-needed", kOutOfPaper | kIoError},
    {"offline", kTimeOut},
    {"timed-out", kTimeOut},
    {"connecting-to-device", kTimeOut},
};

constexpr std::string_view kErrorSuffix = "-error";
constexpr std::string_view kMildSuffixes[] = {"-warning", "-report"};

bool is_mild(std::string_view reason) {
  for (std::string_view suffix : kMildSuffixes) {
    if (reason.ends_with(suffix)) return true;
  }
  return false;
}

std::uint8_t status_from_reason(std::string_view reason) {
  if (reason.empty() || reason == "none" || is_mild(reason)) return 0;
  for (const ReasonStatus& known : kKnownReasons) {
    if (reason.starts_with(known.prefix)) return known.status;
  }
  // The scheduler also keeps keywords of its own without a suffix (such as "paused" for a
  // stopped queue, whose jobs simply wait): only those that call themselves errors are faults.
  return reason.ends_with(kErrorSuffix) ? kIoError : 0;
}

}  // namespace

std::uint8_t status_from_state_reasons(const std::vector<std::string>& reasons) {
  std::uint8_t status = 0;
  for (const std::string& reason : reasons) status |= status_from_reason(reason);
  return status;
}

std::string troubling_reasons(const std::vector<std::string>& reasons) {
  std::string words;
  for (const std::string& reason : reasons) {
    if (status_from_reason(reason) == 0) continue;
    if (!words.empty()) words += ", ";
    words += reason;
  }
  return words;
}

std::uint8_t status_at_job_start(const QueueState& state) {
  if (!state.accepting_jobs) return kIoError;
  return status_from_state_reasons(state.reasons);
}

namespace {

// The make and model of a printer that prints ASCII text and nothing else, such as the text
// filters' "Generic Text-Only Printer".
bool names_a_text_only_printer(std::string_view make_and_model) {
  constexpr std::string_view kTextOnly = "text-only";
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (std::size_t at = 0; at + kTextOnly.size() <= make_and_model.size(); ++at) {
    if (std::equal(kTextOnly.begin(), kTextOnly.end(), make_and_model.begin() + at,
                   [&](char wanted, char found) { return wanted == lower(found); })) {
      return true;
    }
  }
  return false;
}

}  // namespace

DocumentKind document_kind(const QueueState& state) {
  // The scheduler's own words for a queue that has neither a driver nor an interface program.
  constexpr std::string_view kRawModel = "Local Raw Printer";
  constexpr std::string_view kText = "text/plain";
  if (state.make_and_model == kRawModel) return DocumentKind::Raw;
  if (names_a_text_only_printer(state.make_and_model)) return DocumentKind::Ascii;
  const bool takes_text =
      state.formats.empty() ||
      std::find(state.formats.begin(), state.formats.end(), kText) != state.formats.end();
  return takes_text ? DocumentKind::Text : DocumentKind::Raw;
}

std::optional<SpoolDestination> parse_spool_destination(std::string_view destination) {
  struct Spelling {
    std::string_view name;
    std::optional<DocumentKind> forced;
  };
  constexpr Spelling kSpellings[] = {
      {"spool", std::nullopt},
      {"spool-raw", DocumentKind::Raw},
      {"spool-text", DocumentKind::Text},
  };
  const std::size_t colon = destination.find(':');
  const std::string_view name = destination.substr(0, colon);
  for (const Spelling& spelling : kSpellings) {
    if (name != spelling.name) continue;
    const std::string_view queue =
        colon == std::string_view::npos ? std::string_view() : destination.substr(colon + 1);
    return SpoolDestination{std::string(queue), spelling.forced};
  }
  return std::nullopt;
}

JobProgress job_progress(int job_state) {
  // The job-state values of the printing protocol.
  constexpr int kPending = 3;
  constexpr int kProcessing = 5;
  constexpr int kCompleted = 9;
  switch (job_state) {
    case kPending:
    case kProcessing:
      return JobProgress::Waiting;
    case kCompleted:
      return JobProgress::Finished;
    default:  // pending-held (4), processing-stopped (6), canceled (7), aborted (8), or unknown
      return JobProgress::Failed;
  }
}

JobProgress job_progress(const JobReport& report, DocumentKind kind) {
  const JobProgress progress = job_progress(report.state);
  const bool rendered_nothing =
      kind != DocumentKind::Raw && report.impressions == 0 && !report.message.empty();
  return progress == JobProgress::Finished && rendered_nothing ? JobProgress::Failed : progress;
}

std::string job_state_words(int job_state) {
  // The job-state keywords of the printing protocol, from pending (3) to completed (9).
  constexpr std::string_view kKeywords[] = {
      "pending",  "pending-held", "processing", "processing-stopped",
      "canceled", "aborted",      "completed"};
  constexpr int kFirst = 3;
  const int index = job_state - kFirst;
  if (index < 0 || index >= static_cast<int>(std::size(kKeywords))) {
    return "state " + std::to_string(job_state);
  }
  return std::string(kKeywords[index]);
}

std::uint8_t status_at_job_end(JobProgress progress, const std::vector<std::string>& reasons) {
  const std::uint8_t status = status_from_state_reasons(reasons);
  return progress == JobProgress::Failed ? static_cast<std::uint8_t>(status | kIoError) : status;
}

}  // namespace platform
