// The printer stream: start-up, the bytes sent for each character, the column counter, and the
// port's status after every byte turned into failures.
#include "output/printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/failure_of.h"
#include "support/fakes.h"
#include "trap/failure.h"

namespace {

using testing_support::failure_of;
using testing_support::FakePrinterPort;

// Drives a printer stream against a recording port and compares the bytes received, the column
// counter and the failures raised. Characters go in through put and line ends through line_end;
// the port answers each byte with a status that the stream turns into a failure code and a reason,
// and end_document gets a status of its own. Every test sets up its port before start_up and calls
// start_up before the first byte. Cases that need a failing port build their own port and stream,
// so no bytes carry over.
struct PrinterTest : testing::Test {
  // Stands before the stream because the stream is built from it and members are initialised in
  // the order of their declaration.
  FakePrinterPort port;
  console::PrinterStream stream{port};

  void put_all(std::string_view text) {
    for (char c : text) stream.put(static_cast<std::uint8_t>(c));
  }
};

TEST_F(PrinterTest, StartUpInitialisesAPresentPortOnce) {
  stream.start_up();
  EXPECT_EQ(port.initialisations, 1);
  EXPECT_EQ(stream.used(), 0);
  EXPECT_EQ(stream.width(), 80);
  EXPECT_EQ(port.bytes, "") << "nothing is sent at start-up";
}

TEST_F(PrinterTest, WithoutAPortEveryCharacterIsDeviceUnavailable) {
  port.has_port = false;
  stream.start_up();
  EXPECT_EQ(port.initialisations, 0);
  EXPECT_EQ(failure_of([&] { stream.put('A'); }), 68);
  EXPECT_EQ(failure_of([&] { stream.put(13); }), 68);
  EXPECT_EQ(failure_of([&] { stream.put(7); }), 68);
  EXPECT_EQ(failure_of([&] { stream.line_end(); }), 68);
  EXPECT_EQ(port.bytes, "");
}

TEST_F(PrinterTest, CharactersAreSentUnchangedAndACarriageReturnGetsItsLineFeed) {
  stream.start_up();
  put_all("ab\x07\x0c\x09\x0a\x1b");
  stream.put(255);
  // Code 0 goes in by itself: a literal passed to put_all becomes a string_view that ends at the
  // first zero byte.
  stream.put(0);
  put_all("c\rd");
  EXPECT_EQ(port.bytes,
            std::string("ab\x07\x0c\x09\x0a\x1b\xff", 8) + std::string(1, '\0') + "c\r\nd");
}

TEST_F(PrinterTest, TheColumnCounterCountsOnlyPrintingCharacters) {
  struct Case {
    const char* name;
    std::string text;
    int used;
  };
  // A line feed sent by itself adds no column and does not reset the counter either, so the text
  // with tab, line feed and escape stays at 1. A carriage return does reset it: "abc\rde" counts
  // 3, then 0, then 2.
  const Case cases[] = {
      {"letters", "abc", 3},
      {"bell and form feed are not columns",
       "a\x07\x0c"
       "b",
       2},
      {"tab, line feed, escape are not columns", "a\t\n\x1b", 1},
      {"delete and high codes are columns", "\x7f\xff", 2},
      {"a carriage return starts the line again", "abc\rde", 2},
      {"a line end starts the line again", "", 0},
  };
  for (const Case& c : cases) {
    stream.start_up();
    put_all("xyz");
    stream.line_end();
    put_all(c.text);
    EXPECT_EQ(stream.used(), c.used) << c.name;
  }
}

TEST_F(PrinterTest, TheEightiethCharacterEndsTheLineAtOnce) {
  stream.start_up();
  put_all(std::string(79, 'a'));
  put_all("\x07\x0c");  // sent, but no columns
  EXPECT_EQ(stream.used(), 79);
  // Takes the 80th column, since the two control codes left the counter at 79. Carriage return and
  // line feed go out within this same call, without waiting for 'n'.
  stream.put('z');
  EXPECT_EQ(stream.used(), 0);
  stream.put('n');
  EXPECT_EQ(port.bytes, std::string(79, 'a') + "\x07\x0cz\r\nn");
}

TEST_F(PrinterTest, LineEndSendsCarriageReturnAndLineFeed) {
  stream.start_up();
  put_all("abc");
  stream.line_end();
  stream.line_end();
  EXPECT_EQ(port.bytes, "abc\r\n\r\n");
  EXPECT_EQ(stream.used(), 0);
}

TEST_F(PrinterTest, TheStatusAfterAByteDecidesTheFailure) {
  struct Case {
    std::uint8_t status;
    int code;
  };
  // Bit 8 decides first: with 32 it gives 27, without it 25, whatever bit 1 says. Bit 1 counts
  // only when 8 is clear and gives 24, so 32 | 1 is 24 while 32 | 8 | 1 is 27.
  const Case cases[] = {
      {0, 0},
      {32, 0},  // out of paper alone raises nothing
      {32 | 8, 27},
      {32 | 8 | 1, 27},
      {8, 25},
      {8 | 1, 25},
      {1, 24},
      {32 | 1, 24},
      {16 | 64 | 128, 0},  // selected, acknowledge, not busy: no failure
      {16 | 128 | 8, 25},
  };
  for (const Case& c : cases) {
    FakePrinterPort failing;
    failing.fail_from = 0;
    failing.status = c.status;
    console::PrinterStream printer(failing);
    printer.start_up();
    EXPECT_EQ(failure_of([&] { printer.put('A'); }), c.code) << "status " << int{c.status};
    EXPECT_EQ(failing.bytes, "A") << "the character went out before its status was read";
  }
}

TEST_F(PrinterTest, TheStatusIsExaminedAfterEveryByteSent) {
  struct Case {
    const char* name;
    // Index, from 0, of the byte answered with the failing status. That byte is still recorded but
    // nothing follows it: failing at 1 in "a\r\n" leaves "a\r".
    std::size_t fail_from;
    std::function<void(console::PrinterStream&)> act;
    const char* sent;
  };
  const Case cases[] = {
      {"the line feed after a carriage return", 1, [](auto& s) { s.put(13); }, "\r\n"},
      {"the carriage return of a line end", 1,
       [](auto& s) {
         s.put('a');
         s.line_end();
       },
       "a\r"},
      {"the line feed of a line end", 2,
       [](auto& s) {
         s.put('a');
         s.line_end();
       },
       "a\r\n"},
      {"the line end after a full line", 80,
       [](auto& s) {
         for (int i = 0; i < 80; ++i) s.put('x');
       },
       nullptr},
      {"a control code", 0, [](auto& s) { s.put(12); }, "\x0c"},
  };
  for (const Case& c : cases) {
    FakePrinterPort failing;
    failing.fail_from = c.fail_from;
    failing.status = console::printer_status::kIoError;
    console::PrinterStream printer(failing);
    printer.start_up();
    EXPECT_EQ(failure_of([&] { c.act(printer); }), 25) << c.name;
    // A null sent stands for the full line: the x's are bytes 0 to 79, byte 80 is the carriage
    // return the stream adds itself, and its failure keeps the line feed from going out.
    const std::string sent = c.sent ? std::string(c.sent) : std::string(80, 'x') + "\r";
    EXPECT_EQ(failing.bytes, sent) << c.name;
  }
}

// The reason of the failure `action` raises; empty when it raises none.
std::string reason_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const trap::Failure& failure) {
    return failure.reason();
  }
  return {};
}

TEST_F(PrinterTest, AFailureNamesThePrinterAndWhatItsStatusSays) {
  using namespace console::printer_status;
  struct Case {
    std::uint8_t status;
    const char* error;  // the port's own words
    const char* reason;
  };
  // The reason is the port's name, the words for its status and, only if the port has an error
  // text, that text in brackets. The brackets of "(timed out)" belong to the status words, as
  // error is empty there.
  const Case cases[] = {
      {kOutOfPaper | kIoError, "", "/dev/lp9: out of paper"},
      {kOutOfPaper | kIoError, "No space left on device",
       "/dev/lp9: out of paper (No space left on device)"},
      {kIoError, "", "/dev/lp9: device fault"},
      {kIoError, "Input/output error", "/dev/lp9: device fault (Input/output error)"},
      {kTimeOut, "", "/dev/lp9: not answering (timed out)"},
  };
  for (const Case& c : cases) {
    FakePrinterPort failing;
    failing.fail_from = 0;
    failing.status = c.status;
    failing.error = c.error;
    console::PrinterStream printer(failing);
    printer.start_up();
    EXPECT_EQ(reason_of([&] { printer.put('A'); }), c.reason) << int{c.status};
    // The same status now comes from the document's end and must read the same. No character is
    // put first, so the port is asked even for an empty document.
    FakePrinterPort at_end;
    at_end.document_status = c.status;
    at_end.error = c.error;
    console::PrinterStream ending(at_end);
    ending.start_up();
    EXPECT_EQ(reason_of([&] { ending.end_document(); }), c.reason) << int{c.status};
  }
}

TEST_F(PrinterTest, WithoutAPrinterTheReasonSaysWhatWasLookedFor) {
  port.has_port = false;
  port.port_name = "spool queue office";
  port.error = "the print spool has no such queue";
  stream.start_up();
  EXPECT_EQ(reason_of([&] { stream.put('A'); }),
            "no printer: spool queue office: the print spool has no such queue");
}

// Only a line end whose line feed the printer took counts; the document's end starts the count
// again, and a document handed over at its end that failed there leaves it unknown.
TEST_F(PrinterTest, CountsTheLinesThePrinterTookToTheirLineFeed) {
  stream.start_up();
  EXPECT_EQ(stream.lines_printed(), 0);
  put_all("ab\r");
  stream.line_end();
  put_all(std::string(80, 'x'));  // a full line ends by itself
  put_all("half");
  // One line from the carriage return in "ab\r", one from the empty line end and one from the 80th
  // 'x' make 3; "half" has no line end yet.
  EXPECT_EQ(stream.lines_printed(), 3);
  stream.end_document();
  EXPECT_EQ(stream.lines_printed(), 0);

  struct Case {
    std::size_t fail_from;  // "one\r\ntwo\r\n": the byte whose status fails
    int lines;
  };
  // The stream adds the line feeds, so these are bytes 4 and 9, and '3' is byte 10. Failing at 4
  // or 9 loses the line being ended; failing at 5 or 10 comes after its line feed was taken, which
  // leaves 1 or 2.
  for (const Case& c : {Case{4, 0}, Case{5, 1}, Case{9, 1}, Case{10, 2}}) {
    FakePrinterPort failing;
    failing.fail_from = c.fail_from;
    failing.status = console::printer_status::kIoError;
    console::PrinterStream printer(failing);
    printer.start_up();
    EXPECT_EQ(failure_of([&] {
                for (char ch : std::string_view("one\rtwo\r")) {
                  printer.put(static_cast<std::uint8_t>(ch));
                }
                printer.put('3');
              }),
              25);
    EXPECT_EQ(printer.lines_printed(), c.lines) << "failing at byte " << c.fail_from;
  }

  FakePrinterPort spool;
  spool.document_status = console::printer_status::kIoError;
  console::PrinterStream handed_over(spool);
  handed_over.start_up();
  handed_over.put('a');
  handed_over.line_end();
  EXPECT_EQ(failure_of([&] { handed_over.end_document(); }), 25);
  EXPECT_EQ(handed_over.lines_printed(), std::nullopt);
  handed_over.start_up();
  EXPECT_EQ(handed_over.lines_printed(), 0) << "start-up counts afresh";
}

}  // namespace
