// What a queue with a driver is given: the listing as UTF-8 text, the kind of document each
// queue takes, the spool's spellings, and how a job's end becomes the printer status.
#include "spool/spool_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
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

// Every letter of the code page beyond ASCII, its picture and the stand-in a text-only queue
// is sent for it.
struct LetterStandIn {
  std::uint8_t byte;
  const char* letter;  // the byte's picture, in UTF-8
  char stand_in;
};

constexpr LetterStandIn kLetterStandIns[] = {
    {0x80, "Ç", 'C'}, {0x81, "ü", 'u'}, {0x82, "é", 'e'}, {0x83, "â", 'a'}, {0x84, "ä", 'a'},
    {0x85, "à", 'a'}, {0x86, "å", 'a'}, {0x87, "ç", 'c'}, {0x88, "ê", 'e'}, {0x89, "ë", 'e'},
    {0x8A, "è", 'e'}, {0x8B, "ï", 'i'}, {0x8C, "î", 'i'}, {0x8D, "ì", 'i'}, {0x8E, "Ä", 'A'},
    {0x8F, "Å", 'A'}, {0x90, "É", 'E'}, {0x91, "æ", 'a'}, {0x92, "Æ", 'A'}, {0x93, "ô", 'o'},
    {0x94, "ö", 'o'}, {0x95, "ò", 'o'}, {0x96, "û", 'u'}, {0x97, "ù", 'u'}, {0x98, "ÿ", 'y'},
    {0x99, "Ö", 'O'}, {0x9A, "Ü", 'U'}, {0x9F, "ƒ", 'f'}, {0xA0, "á", 'a'}, {0xA1, "í", 'i'},
    {0xA2, "ó", 'o'}, {0xA3, "ú", 'u'}, {0xA4, "ñ", 'n'}, {0xA5, "Ñ", 'N'}, {0xA6, "ª", 'a'},
    {0xA7, "º", 'o'}, {0xE0, "α", 'a'}, {0xE1, "ß", 'B'}, {0xE2, "Γ", 'G'}, {0xE3, "π", 'p'},
    {0xE4, "Σ", 'S'}, {0xE5, "σ", 's'}, {0xE6, "µ", 'u'}, {0xE7, "τ", 't'}, {0xE8, "Φ", 'F'},
    {0xE9, "Θ", 'T'}, {0xEA, "Ω", 'O'}, {0xEB, "δ", 'd'}, {0xED, "φ", 'f'}, {0xEE, "ε", 'e'},
    {0xFC, "ⁿ", 'n'},
};

// The manual page's list of the letters' stand-ins: rows of "80\-8F  C u e ..." or "9F     f",
// each stand-in for the next byte of the row.
std::map<std::uint8_t, char> documented_stand_ins() {
  std::ifstream manual(KORVENT_MANUAL_PAGE);
  EXPECT_TRUE(manual.is_open()) << KORVENT_MANUAL_PAGE;
  const std::regex row(R"(^([0-9A-F]{2})(?:\\-([0-9A-F]{2}))? +((?:[A-Za-z0-9] ?)+)$)");
  std::map<std::uint8_t, char> stand_ins;
  bool in_list = false;
  for (std::string line; std::getline(manual, line);) {
    in_list = in_list || line.find("The letters beyond ASCII become these") != std::string::npos;
    if (in_list && line == ".fi") break;
    std::smatch found;
    if (!in_list || !std::regex_match(line, found, row)) continue;
    const int first = std::stoi(found[1], nullptr, 16);
    const int last = found[2].matched ? std::stoi(found[2], nullptr, 16) : first;
    std::istringstream letters(found[3]);
    int byte = first;
    for (char letter = 0; letters >> letter; ++byte) {
      stand_ins[static_cast<std::uint8_t>(byte)] = letter;
    }
    EXPECT_EQ(byte, last + 1) << "a stand-in for every byte of the row: " << line;
  }
  return stand_ins;
}

TEST(ListingAsAscii, EveryLetterBeyondAsciiIsItsDocumentedStandIn) {
  const std::map<std::uint8_t, char> documented = documented_stand_ins();
  EXPECT_EQ(documented.size(), std::size(kLetterStandIns));
  for (const LetterStandIn& letter : kLetterStandIns) {
    const std::string byte(1, static_cast<char>(letter.byte));
    EXPECT_EQ(platform::listing_as_text(byte), letter.letter) << static_cast<int>(letter.byte);
    EXPECT_EQ(platform::listing_as_ascii(byte), std::string(1, letter.stand_in)) << letter.letter;
    const auto listed = documented.find(letter.byte);
    EXPECT_TRUE(listed != documented.end() && listed->second == letter.stand_in)
        << letter.letter << " is not listed with its stand-in in the manual page";
  }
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
