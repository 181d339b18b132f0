// The spool port against a real scheduler: the bytes of a listing arrive as one raw job, each
// listing makes its own job, the queue's state becomes the printer status, and a spool or a
// queue that is not there is no printer.
#include "spool/spool_port.h"

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "printing/printer_ports.h"
#include "spool/spool_text.h"
#include "spool_fixture.h"
#include "support/failure_of.h"
#include "support/removed_at_end.h"
#include "support/spool_printers.h"
#include "support/temp_folder.h"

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

// A listing of `lines` lines of exactly 80 columns, names in code page 437 among them.
std::string wide_listing(int lines) {
  std::string listing;
  for (int line = 1; line <= lines; ++line) {
    std::string text = std::to_string(line) + "-M\x81nchen Caf\x82 K\x94ln \xC9\xCD\xBB ";
    text.resize(79, '.');
    listing += text + "|\r\n";
  }
  return listing;
}

// What pdfinfo tells about a PDF: its pages and the height of its first page in points.
struct PdfFacts {
  int pages = 0;
  double height = 0;
  std::string told;
};

PdfFacts pdf_facts(const std::filesystem::path& file) {
  PdfFacts facts;
  facts.told = run_command({"pdfinfo", file.string()}).output;
  std::istringstream lines(facts.told);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Pages:")) facts.pages = std::stoi(line.substr(6));
    if (line.starts_with("Page size:")) {
      const std::size_t by = line.find(" x ");
      if (by != std::string::npos) facts.height = std::stod(line.substr(by + 3));
    }
  }
  return facts;
}

// The lines a sheet holds at 6 lines an inch between margins of a quarter inch.
int lines_per_sheet(double height) {
  constexpr double kMargins = 36;
  constexpr double kPointsPerLine = 12;
  return static_cast<int>((height - kMargins) / kPointsPerLine);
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
  const testing_support::RemovedAtEnd first_port("/dev/lp0");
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
    const testing_support::RemovedAtEnd first_port("/dev/lp0");
    EXPECT_EQ(probe(""), "start-up:unloaded present:no\n");
    EXPECT_FALSE(first_port.appeared());
  }
}

TEST_F(SpoolPort, WithoutASchedulerEverySpoolDestinationIsNoPrinter) {
  const std::string name = queue();
  ASSERT_EQ(scheduler().make_default(name), "");
  ASSERT_EQ(probe("spool"), "start-up:unloaded present:yes\n") << "the scheduler is there";

  const std::string served = std::getenv("CUPS_SERVER");
  const testing_support::TempFolder nowhere("korvent-no-scheduler");
  ::setenv("CUPS_SERVER", (nowhere / "no-such.sock").c_str(), 1);
  std::vector<std::string> destinations = {"spool", "spool:" + name};
  if (!std::filesystem::exists("/dev/lp0")) destinations.push_back("");
  const testing_support::RemovedAtEnd first_port("/dev/lp0");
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

namespace spool_test {
namespace {

class DriverQueue : public SpoolTest {
 protected:
  void SetUp() override {
    SpoolTest::SetUp();
    const std::string missing = driver_missing(Driver::GenericPdf);
    if (!missing.empty()) GTEST_SKIP() << "no queue with a driver can be made: " << missing;
  }
};

// Two listings' worth of lines of full width: wrapped or cut lines would show as extra sheets,
// and a sheet ended early as well.
TEST_F(DriverQueue, GetsTheListingAsUtf8TextAndPrintsItOnFullSheets) {
  const std::string name = queue("", Backend::Capture, Driver::GenericPdf);
  const int lines = 130;
  const std::string listing = wide_listing(lines);
  auto port = platform::open_printer_port("spool:" + name);
  ASSERT_TRUE(port->present());
  ASSERT_EQ(print(*port, listing), 0);
  ASSERT_EQ(port->end_document(), 0) << scheduler().log_tail();
  ASSERT_TRUE(scheduler().wait_for_jobs(name, 1)) << scheduler().job_report(name);

  const std::vector<std::string> submitted = scheduler().submitted_documents(name);
  ASSERT_EQ(submitted.size(), 1u);
  std::istringstream text(submitted.front());
  int line_number = 0;
  for (std::string line; std::getline(text, line);) {
    ++line_number;
    std::string expected = std::to_string(line_number) + "-München Café Köln ╔═╗ ";
    // the line's characters up to here: its number, "-" and 22 more
    expected.append(79 - (std::to_string(line_number).size() + 23), '.');
    EXPECT_EQ(line, expected + "|\r") << "line " << line_number;
  }
  EXPECT_EQ(line_number, lines);

  // The printer's PDF, wrapped in its job language.
  const std::string printed = scheduler().jobs(name).front();
  ASSERT_NE(printed.find("%PDF-"), std::string::npos) << printed.substr(0, 200);
  const PdfFacts pdf = pdf_facts(scheduler().job_file(name, 0));
  ASSERT_GT(pdf.height, 0) << pdf.told;
  const int per_sheet = lines_per_sheet(pdf.height);
  EXPECT_EQ(pdf.pages, (lines + per_sheet - 1) / per_sheet) << pdf.told;
}

// Forced spellings against what the queue would choose by itself: the bytes through a driver
// queue's filters untouched, and text to a raw queue.
TEST_F(DriverQueue, ASpellingForcesTheKindOfDocument) {
  const std::string listing = "Caf\x82 M\x81nchen\r\n" + std::string("\0\x1B", 2) + "x\r\n";
  struct Case {
    const char* spelling;
    Driver driver;
    std::string delivered;
  };
  const Case cases[] = {
      {"spool-raw:", Driver::GenericPdf, listing},
      {"spool-text:", Driver::None, platform::listing_as_text(listing)},
      {"spool:", Driver::None, listing},
  };
  for (const Case& c : cases) {
    const std::string name = queue("", Backend::Capture, c.driver);
    auto port = platform::open_printer_port(c.spelling + name);
    ASSERT_EQ(print(*port, listing), 0) << c.spelling;
    ASSERT_EQ(port->end_document(), 0) << c.spelling;
    ASSERT_TRUE(scheduler().wait_for_jobs(name, 1)) << scheduler().job_report(name);
    EXPECT_EQ(scheduler().jobs(name), std::vector<std::string>{c.delivered}) << c.spelling;
  }
}

// A job that does not come out is a device fault at the listing's end, whoever gave up on it:
// a filter that fails, or one that drops a text it cannot print and says so only in words; a
// backend that fails, a job the scheduler aborts or cancels.
TEST_F(DriverQueue, AJobThatDoesNotComeOutIsADeviceFault) {
  struct Case {
    const char* what;
    Backend backend;
    Driver driver;
    std::optional<platform::DocumentKind> forced;
  };
  const Case cases[] = {
      {"failing filter", Backend::Capture, Driver::FailingFilter, std::nullopt},
      {"text-only filter given UTF-8", Backend::Capture, Driver::TextOnly,
       platform::DocumentKind::Text},
      {"failing backend, text", Backend::Failing, Driver::GenericPdf, std::nullopt},
      {"failing backend, raw", Backend::Failing, Driver::None, std::nullopt},
      {"aborted by the queue's policy", Backend::Aborting, Driver::None, std::nullopt},
      {"cancelled by the backend", Backend::Cancelling, Driver::None, std::nullopt},
  };
  for (const Case& c : cases) {
    if (const std::string missing = driver_missing(c.driver); !missing.empty()) {
      ADD_FAILURE() << c.what << ": " << missing;
      continue;
    }
    const std::string name = queue("", c.backend, c.driver);
    platform::SpoolPort port(name, c.forced);
    console::PrinterStream stream(port);
    stream.start_up();
    for (char ch : std::string("Caf\x82 listing\r")) stream.put(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(failure_of([&] { stream.end_document(); }), 25)
        << c.what << "\n"
        << scheduler().job_report(name) << scheduler().log_tail();
    EXPECT_NE(port.last_error().find("job "), std::string::npos)
        << c.what << ": " << port.last_error();
  }
}

// A text-only printer prints ASCII and nothing else: the listing arrives in the stand-ins the
// screen shows without the pictures, every line whole.
TEST_F(DriverQueue, ATextOnlyQueueGetsTheListingInAsciiStandIns) {
  if (const std::string missing = driver_missing(Driver::TextOnly); !missing.empty()) {
    GTEST_SKIP() << "no text-only queue can be made: " << missing;
  }
  const std::string name = queue("", Backend::Capture, Driver::TextOnly);
  const std::string listing = wide_listing(3);
  auto port = platform::open_printer_port("spool:" + name);
  ASSERT_TRUE(port->present());
  ASSERT_EQ(print(*port, listing), 0);
  ASSERT_EQ(port->end_document(), 0) << port->last_error() << scheduler().log_tail();
  ASSERT_TRUE(scheduler().wait_for_jobs(name, 1)) << scheduler().job_report(name);
  EXPECT_EQ(scheduler().submitted_documents(name),
            std::vector<std::string>{platform::listing_as_ascii(listing)});
  const std::string printed = scheduler().jobs(name).front();
  for (int line = 1; line <= 3; ++line) {
    std::string expected = std::to_string(line) + "-Munchen Cafe Koln +=+ ";
    expected.resize(79, '.');
    EXPECT_NE(printed.find(expected + "|\r\n"), std::string::npos) << printed;
  }
}

// A stopped queue takes the job and keeps it waiting: the listing has been handed over, and the
// job, its queue and why it waits are told at the end.
TEST_F(SpoolPort, AJobInAStoppedQueueWaitsAndIsToldAtTheEnd) {
  const std::string name = queue();
  ASSERT_EQ(scheduler().stop_queue(name), "");
  platform::SpoolPort port(name);
  EXPECT_EQ(port.notice_at_end(), "");
  for (const char* listing : {"first\r\n", "second\r\n"}) {
    ASSERT_EQ(print(port, listing), 0);
    ASSERT_EQ(port.end_document(), 0) << port.last_error();
  }
  const std::vector<int> waiting = scheduler().unfinished_job_ids(name);
  ASSERT_EQ(waiting.size(), 2u) << scheduler().job_report(name);
  EXPECT_EQ(port.notice_at_end(), "jobs " + std::to_string(waiting[0]) + ", " +
                                      std::to_string(waiting[1]) + " wait in spool queue " + name +
                                      ": the queue is stopped");
  EXPECT_TRUE(scheduler().jobs(name).empty());

  platform::SpoolPort one_listing(name);
  ASSERT_EQ(print(one_listing, "third\r\n"), 0);
  ASSERT_EQ(one_listing.end_document(), 0);
  const std::vector<int> now_waiting = scheduler().unfinished_job_ids(name);
  ASSERT_EQ(now_waiting.size(), 3u);
  EXPECT_EQ(one_listing.notice_at_end(), "job " + std::to_string(now_waiting.back()) +
                                             " waits in spool queue " + name +
                                             ": the queue is stopped");
}

TEST_F(SpoolPort, DestinationsThatCannotBeUsedAreNamedAtStart) {
  const std::string name = queue();
  testing_support::TempFolder folder;
  struct Case {
    std::string destination;
    std::vector<std::string> problem_parts;  // empty: no problem
  };
  const Case cases[] = {
      {"", {}},
      {"none", {}},
      {"spool", {}},
      {"spool:" + name, {}},
      {"spool-raw:" + name, {}},
      {"spool-text:" + name, {}},
      {(folder / "new.prn").string(), {}},
      {"spool:NoSuchQueue", {"no queue 'NoSuchQueue'", name}},
      {"spool-text:NoSuchQueue", {"no queue 'NoSuchQueue'", name}},
      {folder.path().string(), {"is a folder"}},
      {(folder / "missing" / "listing.prn").string(), {"missing", "No such file or directory"}},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> problem = platform::printer_destination_problem(c.destination);
    if (c.problem_parts.empty()) {
      EXPECT_EQ(problem, std::nullopt) << '"' << c.destination << '"';
      continue;
    }
    ASSERT_TRUE(problem.has_value()) << c.destination;
    for (const std::string& part : c.problem_parts) {
      EXPECT_NE(problem->find(part), std::string::npos) << *problem;
    }
  }
}

}  // namespace
}  // namespace spool_test
