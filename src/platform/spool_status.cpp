// Printer status bits from a spool queue's state reasons.
#include "platform/spool_status.h"

#include <string_view>

#include "console/printer.h"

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

std::uint8_t status_at_job_start(const QueueState& state) {
  if (!state.accepting_jobs) return kIoError;
  return status_from_state_reasons(state.reasons);
}

}  // namespace platform
