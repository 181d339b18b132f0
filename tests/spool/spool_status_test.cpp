// A spool queue's state turned into printer status bits: the reasons keyword by keyword, their
// severity suffixes, and a queue that takes no jobs.
#include "spool/spool_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/printer.h"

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

// The words the line on standard error gives for a queue's trouble: only the reasons that make a
// printer failure, in the scheduler's order; the mild ones and the queue's own notes are left out.
TEST(SpoolStatus, TroublingReasonsNameOnlyWhatFailsThePrinter) {
  const struct {
    std::vector<std::string> reasons;
    const char* words;
  } cases[] = {
      {{}, ""},
      {{"none"}, ""},
      {{"paused", "toner-low-warning"}, ""},
      {{"media-empty-error"}, "media-empty-error"},
      {{"toner-low-warning", "offline-report", "door-open-error"}, "door-open-error"},
      {{"offline", "media-needed-error"}, "offline, media-needed-error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::troubling_reasons(c.reasons), c.words);
  }
}

// A job's state as the printing protocol names it; a number outside it stays a number.
TEST(SpoolStatus, JobStatesByTheirKeywords) {
  const struct {
    int state;
    const char* words;
  } cases[] = {
      {3, "pending"},   {4, "pending-held"}, {5, "processing"}, {6, "processing-stopped"},
      {7, "canceled"},  {8, "aborted"},      {9, "completed"},  {2, "state 2"},
      {10, "state 10"}, {-1, "state -1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::job_state_words(c.state), c.words) << c.state;
  }
}

}  // namespace
