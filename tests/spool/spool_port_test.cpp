// The spool port against a real scheduler: the bytes of a listing arrive as one raw job, each
// listing makes its own job, the queue's state becomes the printer status, and a spool or a
// queue that is not there is no printer.
#include "platform/spool_port.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/printer_ports.h"
#include "spool_fixture.h"
#include "support/failure_of.h"

namespace spool_test {
namespace {

using namespace console::printer_status;
using testing_support::failure_of;

// Every byte value, carriage returns, line feeds and zero bytes among them.
std::string every_byte() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes + std::string("\r\n\0\0\r\r\n", 7);
}

// Sends every byte and returns the first non-zero status, or 0.
std::uint8_t print(console::PrinterPort& port, const std::string& bytes) {
  for (char c : bytes) {
    if (const std::uint8_t status = port.send(static_cast<std::uint8_t>(c))) return status;
  }
  return 0;
}

// What the probe, a process of its own, finds for `destination` (see spool_probe.cpp).
std::string probe(const std::string& destination) {
  const CommandResult result = run_command({KORVENT_SPOOL_PROBE, destination});
  return result.status == 0 ? result.output : "probe failed: " + result.output;
}

using SpoolPort = SpoolTest;

TEST_F(SpoolPort, AListingArrivesByteExactAsOneRawJob) {
  const std::string name = queue();
  auto port = platform::open_printer_port("spool:" + name);
  ASSERT_TRUE(port->present());
  ASSERT_EQ(print(*port, every_byte()), 0);
  EXPECT_EQ(port->end_document(), 0);
  ASSERT_TRUE(scheduler().wait_for_jobs(name, 1)) << scheduler().job_report(name);
  EXPECT_EQ(scheduler().jobs(name), std::vector<std::string>{every_byte()});
}

TEST_F(SpoolPort, EachListingIsAJobOfItsOwn) {
  const std::string name = queue();
  platform::SpoolPort port(name);
  for (const char* listing : {"first\r\n", "second\r\n", "third\r\n"}) {
    ASSERT_EQ(print(port, listing), 0);
    ASSERT_EQ(port.end_document(), 0);
  }
  ASSERT_TRUE(scheduler().wait_for_jobs(name, 3)) << scheduler().job_report(name);
  EXPECT_EQ(scheduler().jobs(name),
            (std::vector<std::string>{"first\r\n", "second\r\n", "third\r\n"}));
}

TEST_F(SpoolPort, SpoolAloneAndTheDefaultDestinationPrintOnTheDefaultQueue) {
  const std::string other = queue("Other");
  const std::string name = queue();
  ASSERT_EQ(scheduler().make_default(name), "");
  std::vector<std::string> destinations = {"spool"};
  if (!std::filesystem::exists("/dev/lp0")) destinations.push_back("");  // else /dev/lp0 wins
  for (const std::string& destination : destinations) {
    auto port = platform::open_printer_port(destination);
    ASSERT_TRUE(port->present()) << '"' << destination << '"';
    ASSERT_EQ(print(*port, "to the default [" + destination + "]"), 0);
    ASSERT_EQ(port->end_document(), 0);
  }
  ASSERT_TRUE(scheduler().wait_for_jobs(name, destinations.size())) << scheduler().job_report(name);
  EXPECT_EQ(scheduler().jobs(name).front(), "to the default [spool]");
  EXPECT_TRUE(scheduler().jobs(other).empty());
}

TEST_F(SpoolPort, AQueueThatRejectsJobsIsADeviceFaultAtTheFirstCharacter) {
  const std::string name = queue();
  ASSERT_EQ(scheduler().reject_jobs(name), "");
  platform::SpoolPort port(name);
  ASSERT_TRUE(port.present()) << "the queue is there, it only takes no jobs";
  EXPECT_EQ(port.send('A'), kIoError);

  platform::SpoolPort through_stream(name);
  console::PrinterStream stream(through_stream);
  stream.start_up();
  EXPECT_EQ(failure_of([&] { stream.put('A'); }), 25);
}

TEST_F(SpoolPort, AQueueOutOfPaperStopsTheNextListingAtItsFirstCharacter) {
  const std::string name = queue("", Backend::NoPaper);
  {
    platform::SpoolPort port(name);
    ASSERT_EQ(print(port, "drains the paper\r\n"), 0);
    port.end_document();  // the backend may or may not have run by now
  }
  ASSERT_TRUE(scheduler().wait_for_reason(name, "media-empty")) << scheduler().log_tail();

  platform::SpoolPort port(name);
  console::PrinterStream stream(port);
  stream.start_up();
  EXPECT_EQ(failure_of([&] { stream.put('A'); }), 27);
}

// The state is looked at again when the listing's job is completed: a printer that ran out of
// paper while the listing was being printed fails the listing at its end.
TEST_F(SpoolPort, PaperRunOutDuringTheListingIsOutOfPaperAtItsEnd) {
  const std::string name = queue("", Backend::NoPaper);
  platform::SpoolPort listing(name);
  ASSERT_EQ(print(listing, "the listing\r\n"), 0);
  {
    platform::SpoolPort other_client(name);
    ASSERT_EQ(print(other_client, "another job\r\n"), 0);
    other_client.end_document();
  }
  ASSERT_TRUE(scheduler().wait_for_reason(name, "media-empty")) << scheduler().log_tail();
  EXPECT_EQ(listing.end_document(), kOutOfPaper | kIoError);
}

TEST_F(SpoolPort, AListingCutShortIsCancelledAndNeverPrinted) {
  const std::string name = queue();
  {
    platform::SpoolPort port(name);
    ASSERT_EQ(print(port, "half a listing"), 0);
  }  // a failure or a Break ended the program here
  platform::SpoolPort port(name);
  ASSERT_EQ(print(port, "the next listing"), 0);
  ASSERT_EQ(port.end_document(), 0);
  ASSERT_TRUE(scheduler().wait_for_jobs(name, 1)) << scheduler().job_report(name);
  EXPECT_EQ(scheduler().jobs(name), std::vector<std::string>{"the next listing"});
  EXPECT_EQ(scheduler().unfinished_jobs(name), "") << "the cut-short job was left waiting";
}

TEST_F(SpoolPort, AQueueTheSchedulerDoesNotKnowIsNoPrinter) {
  queue();
  auto port = platform::open_printer_port("spool:NoSuchQueue");
  EXPECT_FALSE(port->present());
  console::PrinterStream stream(*port);
  stream.start_up();
  EXPECT_EQ(failure_of([&] { stream.put('A'); }), 68);
}

// A queue name is a destination name for the scheduler, nothing else: characters that would
// mean something to a shell or in a URI reach no other queue and run nothing.
TEST_F(SpoolPort, QueueNamesAreOnlyEverDestinationNames) {
  const std::string name = queue();
  for (const std::string& odd : {name + ";touch x", name + "/../" + name, "$(" + name + ")",
                                 name + "%20", name + "?x=1", name + "#frag"}) {
    EXPECT_FALSE(platform::open_printer_port("spool:" + odd)->present()) << odd;
  }
  EXPECT_TRUE(scheduler().jobs(name).empty());
}

TEST_F(SpoolPort, WithoutAScheduledDefaultQueueTheSpoolIsNoPrinter) {
  queue();  // a queue, but no default among them
  ASSERT_EQ(scheduler().remove_default_queue(), "");
  EXPECT_EQ(probe("spool"), "start-up:unloaded present:no\n");
  if (!std::filesystem::exists("/dev/lp0")) {
    EXPECT_EQ(probe(""), "start-up:unloaded present:no\n");
  }
}

TEST_F(SpoolPort, WithoutASchedulerEverySpoolDestinationIsNoPrinter) {
  const std::string name = queue();
  ASSERT_EQ(scheduler().make_default(name), "");
  ASSERT_EQ(probe("spool"), "start-up:unloaded present:yes\n") << "the scheduler is there";

  const std::string served = std::getenv("CUPS_SERVER");
  const std::string nowhere = (std::filesystem::temp_directory_path() / "korvent-no-such.sock");
  ::setenv("CUPS_SERVER", nowhere.c_str(), 1);
  std::vector<std::string> destinations = {"spool", "spool:" + name};
  if (!std::filesystem::exists("/dev/lp0")) destinations.push_back("");
  for (const std::string& destination : destinations) {
    EXPECT_EQ(probe(destination), "start-up:unloaded present:no\n") << '"' << destination << '"';
  }
  ::setenv("CUPS_SERVER", served.c_str(), 1);
}

TEST_F(SpoolPort, StartUpLeavesTheLibraryUnloaded) {
  const std::string name = queue();
  EXPECT_EQ(probe("spool:" + name), "start-up:unloaded present:yes\n");
}

}  // namespace
}  // namespace spool_test
