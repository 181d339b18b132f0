// Print directory: the bytes the printer receives for every kind of entry, printer failures at
// a chosen character, and listings back to back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "operations/directory_bytes.h"
#include "operations/operation_rig.h"
#include "operations/operations.h"
#include "output/printer.h"
#include "output/screen.h"
#include "support/case_names.h"
#include "support/failure_of.h"
#include "support/same_directory.h"
#include "trap/failure.h"

using testing_support::same_directory;

namespace operations_test {
namespace {

// Checks the exact bytes that operations::print_directory sends to a fake printer. Expected
// printouts are built by listing_with from the title, the heading and one line per entry, with
// chosen lines replaced, and are compared whole, so a stray byte anywhere fails the test. The
// failure tests use the fixed lengths of these pieces (25, 81 and 79 bytes) to place a fault at a
// chosen byte, then look at the error code, the trap's step and handler, and what had already been
// sent.
const std::string kTitle = "===DIALING DIRECTORY===\r\n";
const std::string kHeading =
    "   Name" + std::string(29, ' ') + "Phone #   Comm Param  Echo Mesg Strip Pace \r\n";

std::string number_of(int entry) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%2d", entry);
  return digits;
}

// The line of a 1200-baud blank entry, after its number: 75 characters and the line end.
const std::string kBlank1200Line = "-" + std::string(24, '-') + "  " + "- --- --- ----" + "   " +
                                   "1200" + "-N-8-1" + "    N" + "    N" + "   " + " N " + "  " +
                                   "  N" + "\r\n";

// The whole printout of a directory of 1200-baud blank entries, but for the lines given.
std::string listing_with(const std::vector<std::pair<int, std::string>>& lines = {}) {
  // A replacement stands for the whole line, so it has to bring its own entry number and line end.
  // It may also hold more than one printed line.
  std::string out = kTitle + kHeading;
  for (int n = 1; n <= 60; ++n) {
    std::string line = number_of(n) + kBlank1200Line;
    for (const auto& [entry, text] : lines) {
      if (entry == n) {
        line = text;
      }
    }
    out += line;
  }
  return out;
}

class PrintDirectory : public ::testing::Test {
 protected:
  void run() { operations::print_directory(rig.context); }
  OperationRig rig;
};

TEST_F(PrintDirectory, TitleHeadingAndTheBlankTemplateLines) {
  // The byte offsets in the failure tests rest on these lengths, so a slip in the expected strings
  // themselves stops the test here.
  ASSERT_EQ(kHeading.size(), 79u + 2);
  ASSERT_EQ(kBlank1200Line.size(), 75u + 2);
  const std::string original = directory_with({});
  rig.disk.contents = original;
  // A copy, not a reference: it has to keep the state before the listing for the comparison at the
  // end.
  const console::Screen screen_before = rig.console.screen();
  run();

  EXPECT_EQ(rig.printer.bytes, listing_with());
  EXPECT_EQ(rig.printer.documents, 1);
  EXPECT_TRUE(same_directory(rig.file(), original));
  EXPECT_EQ(rig.disk.open_files, 0);
  // Record 1, then records 5-64 in one read.
  EXPECT_EQ(rig.disk.count(testing_support::DiskStep::Read), 2);
  // The listing writes nothing on the screen.
  const console::Screen& screen = rig.console.screen();
  for (int row = 1; row <= console::kScreenRows; ++row) {
    EXPECT_EQ(screen.row_text(row), screen_before.row_text(row)) << "row " << row;
  }
  EXPECT_EQ(screen.cursor_row(), screen_before.cursor_row());
  EXPECT_EQ(screen.cursor_column(), screen_before.cursor_column());
}

struct LineCase {
  const char* what;
  int entry;
  std::string image;
  std::string printed;  // the entry's line as the printer receives it
};

// One entry of a blank directory is replaced and the whole printout compared, so the case also
// shows that the lines around it are unaffected.
class PrintLine : public PrintDirectory, public ::testing::WithParamInterface<LineCase> {};

TEST_P(PrintLine, PrintsThePiecesOfTheEntry) {
  const LineCase& c = GetParam();
  std::string file = directory_with({});
  put_image(file, c.entry, c.image);
  rig.disk.contents = file;
  run();
  EXPECT_EQ(rig.printer.bytes, listing_with({{c.entry, c.printed}})) << c.what;
}

EntryFields ordinary() {
  return {.name = "Office", .phone = "555-0100", .baud = "2400", .settings = "N81NN"};
}
// The pace characters are filled in even for pace 0, so a listing that printed them without
// looking at the pace would show up.
EntryFields with_strip(std::int16_t strip, std::int16_t pace = 0) {
  EntryFields e = ordinary();
  e.strip = strip;
  e.pace = pace;
  e.pace_characters = "abc";
  return e;
}
// The pieces of an ordinary entry's line up to the strip, after its number: 67 characters.
const std::string kUpToStrip = "-" + left_justified("Office", 24) + "  " + "      555-0100" +
                               "   " + "2400" + "-N-8-1" + "    N" + "    N" + "   ";

// Number and pieces up to the strip take 69 columns. Strip 12 adds 6 and "p=abc" 5, which fills
// all 80: the printer line breaks by itself, and the entry's own line end then gives an empty
// line. Strip 123 adds 7, so the pace would reach column 81 and goes to the next line. Any pace
// but 0 shows the characters, not its value, as 300 and -1 do. The phone of 18 characters loses
// its first four.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PrintLine,
    ::testing::Values(
        LineCase{"300-baud blank entry", 2, blank_300(),
                 " 2-" + std::string(24, '-') + "  - --- --- ----    300-E-7-1    N    N    N" +
                     "     N\r\n"},
        LineCase{"strip 0 and pace 0", 9, image_of(with_strip(0)),
                 " 9" + kUpToStrip + " N " + "  " + "  N\r\n"},
        LineCase{"strip 1", 10, image_of(with_strip(1)), "10" + kUpToStrip + " 1   " + "  N\r\n"},
        LineCase{"strip 12: a longer line", 11, image_of(with_strip(12)),
                 "11" + kUpToStrip + " 12   " + "  N\r\n"},
        LineCase{"strip minus 7", 12, image_of(with_strip(-7)),
                 "12" + kUpToStrip + "-7   " + "  N\r\n"},
        LineCase{"strip 12 and a pace fill the line, an empty line follows", 13,
                 image_of(with_strip(12, 1)),
                 "13" + kUpToStrip + " 12   " + "p=abc" + "\r\n" + "\r\n"},
        LineCase{"strip 123 pushes the pace to the next line", 14, image_of(with_strip(123, -1)),
                 "14" + kUpToStrip + " 123   " + "\r\n" + "p=abc\r\n"},
        LineCase{"pace 0 hides the pace characters", 15,
                 image_of({.name = "P", .pace_characters = "xyz", .pace = 0}),
                 "15-" + left_justified("P", 24) + "        555-0100   2400-N-8-1    N    N" +
                     "    N     N\r\n"},
        LineCase{"a pace shows its characters as stored, blanks included", 16,
                 image_of({.name = "P", .pace_characters = " a", .pace = 300}),
                 "16-" + left_justified("P", 24) + "        555-0100   2400-N-8-1    N    N" +
                     "    N   p= a \r\n"},
        LineCase{"a phone longer than 14 shows its last 14", 17,
                 image_of({.name = "Far", .phone = "0049-30-1234567890"}),
                 "17-" + left_justified("Far", 24) + "  -30-1234567890   2400-N-8-1    N    N" +
                     "    N     N\r\n"},
        LineCase{"line settings one by one", 18,
                 image_of({.name = "S", .baud = "19200", .settings = "E72YX"}),
                 "18-" + left_justified("S", 24) + "        555-0100   1920-E-7-2    Y    X" +
                     "    N     N\r\n"},
        LineCase{"codes 7 and 12 in a name are sent but take no column", 19,
                 [] {
                   // The same strip and pace that fill the line for entry 13. With two characters
                   // of the name taking no column the line counts only 78, so it ends with a
                   // single line end.
                   EntryFields e = with_strip(12, 1);
                   e.name = "Bell\x07 and form\x0C feed";
                   return image_of(e);
                 }(),
                 "19-" + left_justified("Bell\x07 and form\x0C feed", 24) + kUpToStrip.substr(25) +
                     " 12   p=abc\r\n"}),
    testing_support::NamedBy<&LineCase::what>{});

TEST_F(PrintDirectory, MissingFilePrintsZeroBytesAndIsNotLeftBehind) {
  run();

  // The zeros are added as counted strings and single characters because a zero inside a literal
  // would end it. Text fields are sent as raw zero bytes, while a strip and a pace of zero both
  // print as N.
  const std::string zeros_line = "-" + std::string(24, '\0') + "  " + std::string(14, '\0') +
                                 "   " + std::string(4, '\0') + "-" + '\0' + "-" + '\0' + "-" +
                                 '\0' + "    " + '\0' + "    " + '\0' + "   " + " N " + "  " +
                                 "  N\r\n";
  std::string expected = kTitle + kHeading;
  for (int n = 1; n <= 60; ++n) {
    expected += number_of(n) + zeros_line;
  }
  EXPECT_EQ(rig.printer.bytes, expected);
  // file() cannot be used here, since no contents are left to refer to.
  EXPECT_FALSE(rig.disk.contents.has_value()) << "the empty file made for the listing stayed";
  EXPECT_EQ(rig.disk.open_files, 0);
}

TEST_F(PrintDirectory, NoMarkerIsNeeded) {
  std::string file = directory_of_names({"Al"});
  // Overwrites the first ten bytes of record 1. The entries lie further on, from record 5, and
  // must still be listed.
  file.replace(0, 10, std::string(10, '\0'));
  rig.disk.contents = file;
  run();
  EXPECT_EQ(rig.printer.bytes.substr(kTitle.size() + kHeading.size(), 6), " 1-Al ");
}

TEST_F(PrintDirectory, TwoListingsFollowEachOtherWithoutAPageBreak) {
  rig.disk.contents = directory_with({});
  run();
  run();
  // The second title follows directly on the last line end of the first listing, with no form feed
  // between, though the printer counts two documents.
  EXPECT_EQ(rig.printer.bytes, listing_with() + listing_with());
  EXPECT_EQ(rig.printer.documents, 2);
  EXPECT_EQ(rig.disk.open_files, 0);
}

TEST_F(PrintDirectory, OutOfPaperAloneRaisesNothing) {
  rig.disk.contents = directory_with({});
  // The status is reported from the very first byte, and still every byte of the listing arrives.
  rig.printer.fail_from = 0;
  rig.printer.status = console::printer_status::kOutOfPaper;
  run();
  EXPECT_EQ(rig.printer.bytes, listing_with());
}

struct PrinterFailureCase {
  const char* what;
  // A set of status bits; two may be set together to show which one decides the error code.
  std::uint8_t status;
  std::size_t failing_byte;  // counted from 0
  int code;
};

class PrinterFailure : public PrintDirectory,
                       public ::testing::WithParamInterface<PrinterFailureCase> {};

// The failure escapes at the character that failed, in the listing's step; what was sent
// before it stays sent, and the listing installs no handler of its own.
TEST_P(PrinterFailure, EscapesFromTheListingStep) {
  rig.disk.contents = directory_with({});
  rig.printer.fail_from = GetParam().failing_byte;
  rig.printer.status = GetParam().status;

  EXPECT_EQ(testing_support::failure_of([&] { run(); }), GetParam().code);
  EXPECT_EQ(rig.trap.step(), trap::Label::Listing);
  // No handler was in force before the call, so None here shows that the listing left none behind
  // when it failed.
  EXPECT_EQ(rig.trap.in_force(), trap::Handler::None);
  // The failing byte is itself among the bytes received, hence the + 1: a fault at byte 0 leaves
  // one byte.
  EXPECT_EQ(rig.printer.bytes, listing_with().substr(0, GetParam().failing_byte + 1));
  EXPECT_EQ(rig.printer.documents, 0);
}

// Offset of the line for entry 5: title 25, heading 81 and four lines of 79 bytes come before it,
// which makes 422.
constexpr std::size_t kFifthLine = 25 + 81 + 4 * 79;

// Together the cases fix the order of precedence: time-out (24) wins over out of paper (27), which
// wins over an I/O error (25). Offset 78 in a line of 79 bytes is its line feed, and the last case
// fails at byte 4845, the final one of the printout.
INSTANTIATE_TEST_SUITE_P(
    Statuses, PrinterFailure,
    ::testing::Values(PrinterFailureCase{.what = "time-out at the first byte",
                                         .status = console::printer_status::kTimeOut,
                                         .failing_byte = 0,
                                         .code = 24},
                      PrinterFailureCase{.what = "I/O error inside an entry line",
                                         .status = console::printer_status::kIoError,
                                         .failing_byte = kFifthLine + 10,
                                         .code = 25},
                      PrinterFailureCase{.what = "out of paper before an I/O error, at a line end",
                                         .status = console::printer_status::kIoError |
                                                   console::printer_status::kOutOfPaper,
                                         .failing_byte = kFifthLine + 78,
                                         .code = 27},
                      PrinterFailureCase{.what = "time-out before out of paper, at the last byte",
                                         .status = console::printer_status::kTimeOut |
                                                   console::printer_status::kOutOfPaper,
                                         .failing_byte = 25 + 81 + 60 * 79 - 1,
                                         .code = 24}),
    testing_support::NamedBy<&PrinterFailureCase::what>{});

TEST_F(PrintDirectory, NoPrinterFailsAtTheFirstCharacter) {
  rig.printer.has_port = false;
  // The rig's constructor has already started the console while the port was there, so it is
  // started again after the port is taken away.
  rig.console.start_up(80);
  rig.disk.contents = directory_with({});
  // A handler is put in force beforehand to show that the listing leaves the caller's handler as
  // it is, rather than clearing it.
  rig.trap.make_in_force(trap::Handler::Sort);

  EXPECT_EQ(testing_support::failure_of([&] { run(); }), 68);
  EXPECT_EQ(rig.trap.step(), trap::Label::Listing);
  EXPECT_EQ(rig.trap.in_force(), trap::Handler::Sort);
  EXPECT_EQ(rig.printer.bytes, "");
}

TEST_F(PrintDirectory, DiskFailureWhileReadingEscapesFromTheListingStep) {
  rig.disk.contents = directory_with({});
  // The read of records 5-64, after record 1's.
  rig.disk.fail_at(testing_support::DiskStep::Read, 2, trap::FailureCode::DiskMediaError);
  EXPECT_THROW(run(), trap::Failure);
  EXPECT_EQ(rig.trap.step(), trap::Label::Listing);
  EXPECT_EQ(rig.printer.bytes, "") << "the directory is read whole before anything is printed";
}

// A printer that stalls holds up no write-back of another instance: the directory is closed,
// its lock gone, before the first byte goes to the printer.
TEST_F(PrintDirectory, TheDirectoryIsClosedBeforeTheFirstByteIsPrinted) {
  rig.disk.contents = directory_with({});
  // Starts empty and is set at the first byte only. An empty value does not equal 0, so the check
  // below also fails if nothing was printed at all.
  std::optional<int> open_at_first_byte;
  rig.printer.before_send = [&](std::uint8_t) {
    if (!open_at_first_byte) open_at_first_byte = rig.disk.open_files;
  };
  run();
  EXPECT_EQ(open_at_first_byte, 0);
  EXPECT_EQ(rig.printer.bytes, listing_with());
}

}  // namespace
}  // namespace operations_test
