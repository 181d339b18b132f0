// The real program printing on the private scheduler: a listing arrives as the same bytes a
// print file receives, on a named queue or the default one, one job per listing, and the
// queue's troubles end the program as a parallel printer's would.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "menu_screen.h"
#include "pty_session.h"
#include "spool/spool_text.h"
#include "spool_fixture.h"
#include "support/files.h"
#include "support/removed_at_end.h"
#include "support/temp_folder.h"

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
    const char* tool = std::getenv("KORVENT_SAMPLE_TOOL");
    ASSERT_NE(tool, nullptr) << "KORVENT_SAMPLE_TOOL is not set (run through ctest)";
    ASSERT_EQ(run_command({tool, (folder_ / "KORVENT.DIR").string()}).status, 0);
  }

  // How a run may end: by choice 0 with status 0, through the listing's failure (status 1 and
  // its line on standard error), or either, where the spool may find its trouble at once.
  enum class Ending { Choice0, ListingFailed, Either };

  // Runs the program in the sample's folder with `arguments`, types `keys` and waits for it to
  // end by itself: with status 0 after choice 0, else through the listing's failure, told on
  // standard error (kept in error_output_). The screen it left.
  std::string run_program(const std::vector<std::string>& arguments, const std::string& keys) {
    return run_program(arguments, keys,
                       keys.ends_with("0\r") ? Ending::Choice0 : Ending::ListingFailed);
  }
  std::string run_program(const std::vector<std::string>& arguments, const std::string& keys,
                          Ending ending) {
    PtyOptions options;
    options.directory = folder_.path();
    options.arguments = arguments;
    PtySession session(options);
    EXPECT_TRUE(e2e::wait_for_selection_prompt(session));
    session.send(keys);
    const std::optional<e2e::ExitStatus> ended = session.wait_exit();
    EXPECT_TRUE(ended && ended->exited) << session.screen_dump();
    const int code = ended && ended->exited ? ended->code : -1;
    const bool listing_failed =
        ending == Ending::ListingFailed || (ending == Ending::Either && code != 0);
    error_output_ = session.error_output();
    if (listing_failed) {
      EXPECT_EQ(code, 1);
      EXPECT_TRUE(error_output_.starts_with("korvent-reorg: ")) << error_output_;
    } else {
      EXPECT_EQ(code, 0) << session.screen_dump();
      if (!ending_may_tell_) {
        EXPECT_EQ(session.error_output(), "");
      }
    }
    return session.screen_dump();
  }

  // The listing as a print file receives it: the bytes the spool must deliver unchanged.
  std::string listing_in_a_file() {
    const fs::path file = folder_ / "listing.prn";
    run_program({"--printer=" + file.string()}, "2\r0\r");
    return read_file(file);
  }

  testing_support::TempFolder folder_{"korvent-spool-run"};
  std::string error_output_;      // what the last run wrote on standard error
  bool ending_may_tell_ = false;  // whether choice 0 may end with a line on standard error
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
  const testing_support::RemovedAtEnd first_port("/dev/lp0");
  const std::string expected = listing_in_a_file();
  const std::string name = queue();
  ASSERT_EQ(scheduler().make_default(name), "");
  run_program({}, "2\r0\r");
  ASSERT_TRUE(scheduler().wait_for_jobs(name, 1)) << scheduler().job_report(name);
  EXPECT_EQ(scheduler().jobs(name), std::vector<std::string>{expected});
}

TEST_F(SpoolEndToEnd, AQueueWithADriverIsHandedTheListingAsText) {
  const std::string missing = driver_missing(Driver::GenericPdf);
  if (!missing.empty()) GTEST_SKIP() << "no queue with a driver can be made: " << missing;
  const std::string listing = listing_in_a_file();
  const std::string name = queue("", Backend::Capture, Driver::GenericPdf);
  run_program({"--printer=spool:" + name}, "2\r0\r");
  ASSERT_TRUE(scheduler().wait_for_jobs(name, 1)) << scheduler().job_report(name);
  const std::vector<std::string> submitted = scheduler().submitted_documents(name);
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_EQ(submitted.front(), platform::listing_as_text(listing));
  for (const char* name_in_utf8 : {"Café Modem Club", "München Mailbox", "Köln Datenbank"}) {
    EXPECT_NE(submitted.front().find(name_in_utf8), std::string::npos) << name_in_utf8;
  }
  EXPECT_NE(scheduler().jobs(name).front().find("%PDF-"), std::string::npos);
}

TEST_F(SpoolEndToEnd, ATextOnlyQueueIsHandedTheListingInAscii) {
  const std::string missing = driver_missing(Driver::TextOnly);
  if (!missing.empty()) GTEST_SKIP() << "no text-only queue can be made: " << missing;
  const std::string listing = listing_in_a_file();
  const std::string name = queue("", Backend::Capture, Driver::TextOnly);
  run_program({"--printer=spool:" + name}, "2\r0\r");
  ASSERT_TRUE(scheduler().wait_for_jobs(name, 1)) << scheduler().job_report(name);
  EXPECT_EQ(scheduler().submitted_documents(name),
            std::vector<std::string>{platform::listing_as_ascii(listing)});
  const std::string printed = scheduler().jobs(name).front();
  for (const char* name_in_ascii :
       {"Cafe Modem Club", "Munchen Mailbox", "Koln Datenbank", "===DIALING DIRECTORY==="}) {
    EXPECT_NE(printed.find(name_in_ascii), std::string::npos) << name_in_ascii << "\n" << printed;
  }
}

// The listing was handed over, so the program ends as after any listing; the line below the
// picture says where it waits.
TEST_F(SpoolEndToEnd, AJobInAStoppedQueueIsToldOnStandardErrorAtTheEnd) {
  const std::string name = queue();
  ASSERT_EQ(scheduler().stop_queue(name), "");
  ending_may_tell_ = true;
  run_program({"--printer=spool:" + name}, "2\r0\r");
  const std::vector<int> waiting = scheduler().unfinished_job_ids(name);
  ASSERT_EQ(waiting.size(), 1u) << scheduler().job_report(name);
  EXPECT_EQ(error_output_, "korvent-reorg: job " + std::to_string(waiting.front()) +
                               " waits in spool queue " + name + ": the queue is stopped\n");
  EXPECT_TRUE(scheduler().jobs(name).empty());
}

TEST_F(SpoolEndToEnd, AQueueTheSchedulerDoesNotKnowIsRefusedAtStart) {
  const std::string name = queue();
  const char* binary = std::getenv("KORVENT_BINARY");
  ASSERT_NE(binary, nullptr) << "KORVENT_BINARY is not set (run through ctest)";
  const CommandResult refused = run_command({binary, "--printer=spool:ofice"});
  EXPECT_EQ(refused.status, 2) << refused.output;
  EXPECT_NE(refused.output.find("no queue 'ofice'"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find(name), std::string::npos) << "the queues it has are named";
  EXPECT_EQ(refused.output.find('\n'), refused.output.size() - 1) << "one line";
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
  EXPECT_EQ(error_output_, "korvent-reorg: nothing was printed: spool queue " + name +
                               ": device fault (the queue does not accept jobs)\n");

  // After a move its handler is in force: the same failure ends the program without a word.
  const std::string after_move = run_program({"--printer=spool:" + name}, "1\r\r2\r");
  EXPECT_EQ(after_move.substr(0, after_move.find("\nstderr:")).find("Device"), std::string::npos)
      << after_move;
  EXPECT_TRUE(scheduler().jobs(name).empty());
}

TEST_F(SpoolEndToEnd, AQueueOutOfPaperIsOutOfPaper) {
  const std::string name = queue("", Backend::NoPaper);
  // The first job finds the paper out; the program may learn it while following that job.
  run_program({"--printer=spool:" + name}, "2\r0\r", Ending::Either);
  ASSERT_TRUE(scheduler().wait_for_reason(name, "media-empty")) << scheduler().log_tail();
  const std::string screen = run_program({"--printer=spool:" + name}, "2\r");
  EXPECT_NE(screen.find("Out of Paper in line 6000"), std::string::npos) << screen;
  EXPECT_EQ(error_output_, "korvent-reorg: nothing was printed: spool queue " + name +
                               ": out of paper (media-empty-error)\n");
}

TEST_F(SpoolEndToEnd, WithoutASchedulerTheSpoolIsDeviceUnavailable) {
  const std::string name = queue();
  ASSERT_EQ(scheduler().make_default(name), "");
  const std::string served = std::getenv("CUPS_SERVER");
  ::setenv("CUPS_SERVER", (folder_ / "no-scheduler.sock").c_str(), 1);
  const std::pair<std::string, std::string> destinations[] = {
      {"--printer=spool", "the print spool's default queue"},
      {"--printer=spool:" + name, "spool queue " + name},
  };
  for (const auto& [destination, looked_for] : destinations) {
    const std::string screen = run_program({destination}, "2\r");
    EXPECT_NE(screen.find("Device Unavailable in line 6000"), std::string::npos)
        << destination << "\n"
        << screen;
    EXPECT_EQ(error_output_, "korvent-reorg: nothing was printed: no printer: " + looked_for +
                                 ": the print spool's scheduler does not answer\n");
  }
  ::setenv("CUPS_SERVER", served.c_str(), 1);
  EXPECT_TRUE(scheduler().jobs(name).empty());
}

}  // namespace
}  // namespace spool_test
