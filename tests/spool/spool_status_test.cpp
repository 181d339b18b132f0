// A spool queue's state turned into printer status bits: the reasons keyword by keyword, their
// severity suffixes, and a queue that takes no jobs.
#include "platform/spool_status.h"

#include <gtest/gtest.h>

#include "console/printer.h"

namespace {

using namespace console::printer_status;
using platform::QueueState;

TEST(SpoolStatus, EachReasonAlone) {
  struct Case {
    const char* reason;
    std::uint8_t status;
  };
  const Case cases[] = {
      {"none", 0},
      {"media-empty", kOutOfPaper | kIoError},
      {"media-empty-error", kOutOfPaper | kIoError},
      {"media-needed-error", kOutOfPaper | kIoError},
      {"media-empty-warning", 0},
      {"media-needed-report", 0},
      {"offline", kTimeOut},
      {"offline-error", kTimeOut},
      {"offline-report", 0},
      {"timed-out-error", kTimeOut},
      {"connecting-to-device", kTimeOut},
      {"toner-empty-error", kIoError},
      {"door-open-error", kIoError},
      {"toner-low-warning", 0},
      {"cups-insecure-filter-warning", 0},
      {"paused", 0},  // a stopped queue: jobs wait, nothing is wrong with the printer
      {"cups-waiting-for-job-completed", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::status_from_state_reasons({c.reason}), c.status) << c.reason;
  }
}

TEST(SpoolStatus, SeveralReasonsAddUpSoThePrinterStreamCanRankThem) {
  EXPECT_EQ(platform::status_from_state_reasons({"offline-error", "media-empty-error"}),
            kTimeOut | kOutOfPaper | kIoError);
  EXPECT_EQ(platform::status_from_state_reasons({"toner-low-warning", "connecting-to-device"}),
            kTimeOut);
  EXPECT_EQ(platform::status_from_state_reasons({"toner-low-warning", "offline-report"}), 0);
}

QueueState queue(bool accepting_jobs, const std::string& reason) {
  QueueState state;
  state.accepting_jobs = accepting_jobs;
  state.reasons = {reason};
  return state;
}

TEST(SpoolStatus, AQueueThatTakesNoJobsIsAnIoErrorWhateverItsReasons) {
  EXPECT_EQ(platform::status_at_job_start(queue(false, "none")), kIoError);
  EXPECT_EQ(platform::status_at_job_start(queue(false, "media-empty-error")), kIoError);
  EXPECT_EQ(platform::status_at_job_start(queue(true, "media-empty-error")),
            kIoError | kOutOfPaper);
  EXPECT_EQ(platform::status_at_job_start(queue(true, "none")), 0);
}

}  // namespace
