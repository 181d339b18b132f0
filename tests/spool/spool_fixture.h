// One private scheduler for all the spool tests of a test binary, started once and stopped when
// the binary ends (the client library keeps the scheduler's address it first learned, so it is
// never changed in mid-run); each test uses queues of its own, so what one test does to a queue
// stays with it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scheduler.h"

namespace spool_test {

class SpoolTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (scheduler_) return;
    scheduler_ = std::make_unique<Scheduler>();
    start_failure_ = scheduler_->start();
  }

  void SetUp() override {
    ASSERT_TRUE(start_failure_.empty())
        << "the spool tests need a real scheduler and could not start one: " << start_failure_;
  }

  // A fresh queue named after the test, so that no two tests, nor two runs of one, share one.
  std::string queue(const std::string& suffix = "", Backend backend = Backend::Capture,
                    Driver driver = Driver::None) {
    static int made = 0;
    std::string name =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix +
        "_" + std::to_string(++made);
    const std::string refused = scheduler_->add_queue(name, backend, driver);
    EXPECT_TRUE(refused.empty()) << refused;
    return name;
  }

  Scheduler& scheduler() { return *scheduler_; }

 private:
  static inline std::unique_ptr<Scheduler> scheduler_;
  static inline std::string start_failure_;
};

}  // namespace spool_test
