// The real program printing on the private scheduler: a listing arrives as the same bytes a
// print file receives, on a named queue or the default one, one job per listing, and the
// queue's troubles end the program as a parallel printer's would.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "menu_screen.h"
#include "pty_session.h"
#include "spool_fixture.h"
#include "support/files.h"

namespace spool_test {
namespace {

namespace fs = std::filesystem;
using e2e::PtyOptions;
using e2e::PtySession;
using testing_support::read_file;

class SpoolEndToEnd : public SpoolTest {
 protected:
  void SetUp() override {
    SpoolTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "korvent-spool-run-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    const char* tool = std::getenv("KORVENT_SAMPLE_TOOL");
    ASSERT_NE(tool, nullptr) << "KORVENT_SAMPLE_TOOL is not set (run through ctest)";
    ASSERT_EQ(run_command({tool, (folder_ / "KORVENT.DIR").string()}).status, 0);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Runs the program in the sample's folder with `arguments`, types `keys` and waits for it to
  // end by itself: with status 0 after choice 0, else through the listing's failure, told on
  // standard error. The screen it left.
  std::string run_program(const std::vector<std::string>& arguments, const std::string& keys) {
    PtyOptions options;
    options.directory = folder_;
    options.arguments = arguments;
    PtySession session(options);
    EXPECT_TRUE(e2e::wait_for_selection_prompt(session));
    session.send(keys);
    if (keys.ends_with("0\r")) {
      EXPECT_TRUE(e2e::ended_cleanly(session));
    } else {
      const std::optional<e2e::ExitStatus> ended = session.wait_exit();
      EXPECT_TRUE(ended && ended->exited && ended->code == 1);
      EXPECT_TRUE(
          session.error_output().starts_with("korvent-reorg: printing the directory stopped: "))
          << session.error_output();
    }
    return session.screen_dump();
  }

  // The listing as a print file receives it: the bytes the spool must deliver unchanged.
  std::string listing_in_a_file() {
    const fs::path file = folder_ / "listing.prn";
    run_program({"--printer=" + file.string()}, "2\r0\r");
    return read_file(file);
  }

  fs::path folder_;
};

TEST_F(SpoolEndToEnd, AListingOnANamedQueueArrivesAsThePrintFilesBytes) {
  const std::string expected = listing_in_a_file();
  ASSERT_TRUE(expected.starts_with("===DIALING DIRECTORY===\r\n")) << expected;
  const std::string name = queue();
  run_program({"--printer=spool:" + name}, "2\r0\r");
  ASSERT_TRUE(scheduler().wait_for_jobs(name, 1)) << scheduler().job_report(name);
  EXPECT_EQ(scheduler().jobs(name), std::vector<std::string>{expected});
}

TEST_F(SpoolEndToEnd, WithoutAPrinterOptionTheListingGoesToTheDefaultQueue) {
  if (fs::exists("/dev/lp0")) GTEST_SKIP() << "this machine has /dev/lp0, the default printer";
  const std::string expected = listing_in_a_file();
  const std::string name = queue();
  ASSERT_EQ(scheduler().make_default(name), "");
  run_program({}, "2\r0\r");
  ASSERT_TRUE(scheduler().wait_for_jobs(name, 1)) << scheduler().job_report(name);
  EXPECT_EQ(scheduler().jobs(name), std::vector<std::string>{expected});
}

TEST_F(SpoolEndToEnd, TwoListingsMakeTwoJobs) {
  const std::string expected = listing_in_a_file();
  const std::string name = queue();
  run_program({"--printer=spool:" + name}, "2\r2\r0\r");
  ASSERT_TRUE(scheduler().wait_for_jobs(name, 2)) << scheduler().job_report(name);
  EXPECT_EQ(scheduler().jobs(name), (std::vector<std::string>{expected, expected}));
}

TEST_F(SpoolEndToEnd, AQueueThatRejectsJobsIsADeviceFault) {
  const std::string name = queue();
  ASSERT_EQ(scheduler().reject_jobs(name), "");
  const std::string screen = run_program({"--printer=spool:" + name}, "2\r");
  EXPECT_NE(screen.find("Device Fault in line 6000"), std::string::npos) << screen;

  // After a move its handler is in force: the same failure ends the program without a word.
  const std::string after_move = run_program({"--printer=spool:" + name}, "1\r\r2\r");
  EXPECT_EQ(after_move.substr(0, after_move.find("\nstderr:")).find("Device"), std::string::npos)
      << after_move;
  EXPECT_TRUE(scheduler().jobs(name).empty());
}

TEST_F(SpoolEndToEnd, AQueueOutOfPaperIsOutOfPaper) {
  const std::string name = queue("", Backend::NoPaper);
  run_program({"--printer=spool:" + name}, "2\r0\r");
  ASSERT_TRUE(scheduler().wait_for_reason(name, "media-empty")) << scheduler().log_tail();
  const std::string screen = run_program({"--printer=spool:" + name}, "2\r");
  EXPECT_NE(screen.find("Out of Paper in line 6000"), std::string::npos) << screen;
}

TEST_F(SpoolEndToEnd, WithoutASchedulerTheSpoolIsDeviceUnavailable) {
  const std::string name = queue();
  ASSERT_EQ(scheduler().make_default(name), "");
  const std::string served = std::getenv("CUPS_SERVER");
  ::setenv("CUPS_SERVER", (folder_ / "no-scheduler.sock").c_str(), 1);
  for (const std::string& destination :
       {std::string("--printer=spool"), "--printer=spool:" + name}) {
    const std::string screen = run_program({destination}, "2\r");
    EXPECT_NE(screen.find("Device Unavailable in line 6000"), std::string::npos)
        << destination << "\n"
        << screen;
  }
  ::setenv("CUPS_SERVER", served.c_str(), 1);
  EXPECT_TRUE(scheduler().jobs(name).empty());
}

}  // namespace
}  // namespace spool_test
