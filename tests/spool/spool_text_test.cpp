// What a queue with a driver is given: the listing as UTF-8 text, the kind of document each
// queue takes, the spool's spellings, and how a job's end becomes the printer status.
#include "spool/spool_text.h"

#include <gtest/gtest.h>

#include <string>

#include "output/printer.h"
#include "spool/spool_status.h"
#include "support/spool_printers.h"

namespace {

using namespace console::printer_status;
using platform::DocumentKind;
using platform::JobProgress;

TEST(ListingAsText, CodePageCharactersBecomeUnicodeAndControlCodesActAsOnALinePrinter) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"===DIALING DIRECTORY===\r\n", "===DIALING DIRECTORY===\r\n"},
      {"Caf\x82 M\x81nchen K\x94ln B\x84r \xE1", "Café München Köln Bär ß"},
      {"\xC9\xCD\xBB\xB3\xC8\xCD\xBC", "╔═╗│╚═╝"},
      {"\xB0\xDB\xE3\xF8\xFB", "░█π°√"},
      {"\xFF", "\u00A0"},
      // line ends, form feeds, tabs and backspaces move the print position and are kept
      {"a\r\nb\x0C"
       "c\td\bx",
       "a\r\nb\x0C"
       "c\td\bx"},
      // the zero byte, the bell, escape, delete and the other control codes print nothing
      {std::string("a\0b\x07"
                   "c\x1B"
                   "d\x7F"
                   "e\x01\x0B\x0E\x0F\x1F",
                   13),
       "abcde"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::listing_as_text(c.bytes), c.text) << c.bytes;
  }
}

// The same line printer's text for a printer of ASCII only: every picture as its stand-in.
TEST(ListingAsAscii, EveryCharacterIsAsciiAndControlCodesActAsOnALinePrinter) {
  std::string every_byte;
  for (int value = 0; value < 256; ++value) every_byte.push_back(static_cast<char>(value));
  const std::string ascii = platform::listing_as_ascii(every_byte);
  EXPECT_EQ(ascii.size(), 256u - 32u - 1u + 5u) << "the five codes that move the print position";
  for (const char c : ascii) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE((byte >= 32 && byte < 127) ||
                std::string_view("\b\t\n\f\r").find(c) != std::string_view::npos)
        << static_cast<int>(byte);
  }
  EXPECT_EQ(platform::listing_as_ascii("Caf\x82 M\x81nchen\r\n\xC9\xCD\xBB\t\x07!"),
            "Cafe Munchen\r\n+=+\t!");
  EXPECT_EQ(platform::listing_as_ascii("===DIALING DIRECTORY===\r\n"),
            "===DIALING DIRECTORY===\r\n");
}

TEST(DocumentKind, TheQueuesOwnAttributesTellRawFromDriven) {
  struct Case {
    const char* make_and_model;
    std::vector<std::string> formats;
    DocumentKind kind;
  };
  const std::vector<std::string> raw_formats = {"application/octet-stream",
                                                "application/vnd.cups-raw", "text/plain"};
  const Case cases[] = {
      {"Local Raw Printer", raw_formats, DocumentKind::Raw},
      {"Generic PDF Printer", {"application/pdf", "text/plain"}, DocumentKind::Text},
      {"HP LaserJet 4 Plus, driverless", {"image/urf", "text/plain"}, DocumentKind::Text},
      {"Generic Text-Only Printer", {"text/plain", "application/pdf"}, DocumentKind::Ascii},
      {"Epson dot matrix, text-only", {}, DocumentKind::Ascii},
      {"", {}, DocumentKind::Text},
      // a queue that takes no text can only be given the bytes
      {"Label Printer", {"application/vnd.cups-raw", "image/pwg-raster"}, DocumentKind::Raw},
  };
  for (const Case& c : cases) {
    platform::QueueState state;
    state.make_and_model = c.make_and_model;
    state.formats = c.formats;
    EXPECT_EQ(platform::document_kind(state), c.kind) << c.make_and_model;
  }
}

TEST(SpoolDestination, SpellingsNameTheQueueAndWhetherTheKindIsForced) {
  struct Case {
    const char* destination;
    bool is_spool;
    const char* queue;
    std::optional<DocumentKind> forced;
  };
  const Case cases[] = {
      {"spool", true, "", std::nullopt},
      {"spool:office", true, "office", std::nullopt},
      {"spool-raw:office", true, "office", DocumentKind::Raw},
      {"spool-text:office", true, "office", DocumentKind::Text},
      {"spool-raw", true, "", DocumentKind::Raw},
      {"spool-text", true, "", DocumentKind::Text},
      {"spool:a:b", true, "a:b", std::nullopt},
      {"spoolfile", false, "", std::nullopt},
      {"spool-pdf:office", false, "", std::nullopt},
      {"./spool", false, "", std::nullopt},
      {"/dev/lp0", false, "", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto spool = platform::parse_spool_destination(c.destination);
    ASSERT_EQ(spool.has_value(), c.is_spool) << c.destination;
    if (!spool) continue;
    EXPECT_EQ(spool->queue, c.queue) << c.destination;
    EXPECT_EQ(spool->forced, c.forced) << c.destination;
  }
}

TEST(JobEnd, AJobThatDidNotPrintIsADeviceFaultAndTheQueuesTroublesStillCount) {
  struct Case {
    int job_state;
    const char* reason;
    JobProgress progress;
    std::uint8_t status;
  };
  const Case cases[] = {
      {3, "none", JobProgress::Waiting, 0},   // pending
      {5, "none", JobProgress::Waiting, 0},   // processing
      {9, "none", JobProgress::Finished, 0},  // completed
      {9, "media-empty-error", JobProgress::Finished, kOutOfPaper | kIoError},
      {4, "none", JobProgress::Failed, kIoError},  // held: it could not be sent
      {6, "none", JobProgress::Failed, kIoError},  // stopped: a filter failed
      {7, "none", JobProgress::Failed, kIoError},  // cancelled
      {8, "none", JobProgress::Failed, kIoError},  // aborted
      {8, "offline-report", JobProgress::Failed, kIoError},
      {6, "media-empty-error", JobProgress::Failed, kOutOfPaper | kIoError},
      {6, "timed-out-error", JobProgress::Failed, kTimeOut | kIoError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::job_progress(c.job_state), c.progress) << c.job_state;
    EXPECT_EQ(platform::status_at_job_end(c.progress, {c.reason}), c.status)
        << c.job_state << ' ' << c.reason;
  }
}

// A completed job printed nothing when its filters counted no page and left words of their own;
// the raw bytes pass no filter that counts pages, and a page or silence is a printed job.
TEST(JobEnd, ACompletedJobWhoseFiltersRenderedNothingAndSaidWhyFailed) {
  constexpr int kCompleted = 9;
  constexpr int kPending = 3;
  const std::string dropped = "Illegal UTF-8 sequence found";
  struct Case {
    const char* what;
    platform::JobReport report;
    DocumentKind kind;
    JobProgress progress;
  };
  const Case cases[] = {
      {"text dropped", {kCompleted, 0, dropped}, DocumentKind::Text, JobProgress::Failed},
      {"ascii dropped", {kCompleted, 0, dropped}, DocumentKind::Ascii, JobProgress::Failed},
      {"raw: no pages are counted",
       {kCompleted, 0, dropped},
       DocumentKind::Raw,
       JobProgress::Finished},
      {"a page printed", {kCompleted, 1, dropped}, DocumentKind::Text, JobProgress::Finished},
      {"no words", {kCompleted, 0, ""}, DocumentKind::Text, JobProgress::Finished},
      {"pages not told",
       {kCompleted, std::nullopt, dropped},
       DocumentKind::Text,
       JobProgress::Finished},
      {"still waiting", {kPending, 0, dropped}, DocumentKind::Text, JobProgress::Waiting},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::job_progress(c.report, c.kind), c.progress) << c.what;
  }
}

}  // namespace
