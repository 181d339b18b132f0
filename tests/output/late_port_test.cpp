// The printer stream with a port that learns late whether its printer is there: asked at the
// first printed character, not at start-up, and the status at a document's end.
#include <gtest/gtest.h>

#include <string>

#include "output/printer.h"
#include "support/failure_of.h"

namespace {

using namespace console::printer_status;
using testing_support::failure_of;

// Counts how often it is asked; its printer is there or not as the test says.
class LatePort final : public console::PrinterPort {
 public:
  bool may_be_present() const override { return true; }
  bool present() const override {
    ++questions;
    return printer_there;
  }
  void initialise() override { ++initialisations; }
  std::uint8_t send(std::uint8_t byte) override {
    bytes.push_back(static_cast<char>(byte));
    return 0;
  }
  std::uint8_t end_document() override { return document_status; }
  std::string name() const override { return "spool queue late"; }

  bool printer_there = true;
  std::uint8_t document_status = 0;
  mutable int questions = 0;
  int initialisations = 0;
  std::string bytes;
};

TEST(LatePrinterPort, IsAskedOnlyAtTheFirstPrintedCharacter) {
  LatePort port;
  console::PrinterStream stream(port);
  stream.start_up();
  EXPECT_EQ(port.questions, 0) << "start-up must not make the port look for its printer";
  EXPECT_EQ(port.initialisations, 1);
  stream.put('a');
  stream.line_end();
  stream.put('b');
  EXPECT_EQ(port.questions, 1);
  EXPECT_EQ(port.bytes, "a\r\nb");
}

TEST(LatePrinterPort, APrinterFoundMissingThenIsDeviceUnavailableForEveryCharacter) {
  LatePort port;
  port.printer_there = false;
  console::PrinterStream stream(port);
  stream.start_up();
  EXPECT_EQ(failure_of([&] { stream.put('a'); }), 68);
  EXPECT_EQ(failure_of([&] { stream.line_end(); }), 68);
  EXPECT_EQ(port.bytes, "");
}

TEST(LatePrinterPort, TheStatusAtTheDocumentsEndRaisesTheSameFailuresAsACharacters) {
  struct Case {
    std::uint8_t status;
    int failure;
  };
  const Case cases[] = {
      {0, 0},         {kOutOfPaper, 0}, {kOutOfPaper | kIoError, 27},
      {kIoError, 25}, {kTimeOut, 24},   {kTimeOut | kOutOfPaper | kIoError, 27},
  };
  for (const Case& c : cases) {
    LatePort port;
    port.document_status = c.status;
    console::PrinterStream stream(port);
    stream.start_up();
    stream.put('x');
    EXPECT_EQ(failure_of([&] { stream.end_document(); }), c.failure) << int{c.status};
  }
}

}  // namespace
