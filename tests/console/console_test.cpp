// The console's output side over fake devices: start-up, the bell and its Break check, the
// error tone, the Break check's message and the program end's part.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "output/output.h"
#include "support/fakes.h"
#include "trap/failure.h"

namespace {

using testing_support::ConsoleRig;

// A speaker that notes how often the screen had been shown when each tone began.
class WitnessSpeaker final : public console::Speaker {
 public:
  // The display is held by reference, so it must outlive the speaker; the bell test declares it
  // first, which makes it the last to be destroyed.
  explicit WitnessSpeaker(const testing_support::FakeDisplay& display) : display_(display) {}
  void tone(int frequency_hz, int ticks) override {
    tones.emplace_back(frequency_hz, ticks);
    // The count is copied as the tone starts, so entry i belongs to tones[i] and later shows do
    // not change it.
    shows_at_tone.push_back(display_.shows);
  }
  void silence() override {}
  std::vector<std::pair<int, int>> tones;
  std::vector<int> shows_at_tone;

 private:
  const testing_support::FakeDisplay& display_;
};

using Tones = std::vector<std::pair<int, int>>;

// Text, cursor position, a visible cursor and a pending Break are all set beforehand, so the
// checks can tell a real reset from values that were simply still at their defaults.
TEST(ConsoleStartUp, PreparesScreenBreakRequestAndPrinter) {
  for (int width : {80, 40}) {
    ConsoleRig rig;
    rig.screen().move_cursor(7, 7);
    console::write_text(rig.screen(), "left over");
    rig.screen().set_cursor_visible(true);
    rig.break_request.set();

    rig.console.start_up(width);

    EXPECT_EQ(rig.screen().width(), width);
    EXPECT_FALSE(rig.screen().cursor_visible());
    EXPECT_FALSE(rig.break_request.is_set());
    EXPECT_EQ(rig.row(7), "");
    EXPECT_EQ(rig.screen().cursor_row(), 1);
    EXPECT_EQ(rig.screen().cursor_column(), 1);
    EXPECT_EQ(rig.printer.initialisations, 1);
    EXPECT_EQ(rig.printer.bytes, "");
    EXPECT_GE(rig.display.shows, 1);
  }
}

// Start-up itself succeeds without a port and skips the initialisation. The failure comes with the
// first write to the printer; ADD_FAILURE is reached only if that write throws nothing.
TEST(ConsoleStartUp, AMissingPrinterMakesPrintedOutputDeviceUnavailable) {
  ConsoleRig rig;
  rig.printer.has_port = false;
  rig.console.start_up(80);
  EXPECT_EQ(rig.printer.initialisations, 0);
  try {
    console::write_text(rig.console.printer(), "x");
    ADD_FAILURE() << "no failure";
  } catch (const trap::Failure& failure) {
    EXPECT_EQ(failure.code(), 68);
  }
}

TEST(ConsoleBell, ShowsTheScreenThenSoundsEightHundredHertzForFourTicks) {
  testing_support::FakeDisplay display;
  console::BreakRequest request;
  testing_support::ScriptedKeys keys{request};
  WitnessSpeaker speaker{display};
  testing_support::FakePrinterPort printer;
  console::Console console{{display, keys, speaker, printer, request}};
  console.start_up(80);
  console::write_text(console.screen(), "done");
  // Start-up already shows the screen, so the baseline is taken after it and after the text. A
  // strictly greater count at the tone then proves a show made by sound_bell.
  const int shows_before = display.shows;

  console.sound_bell();

  EXPECT_EQ(speaker.tones, (Tones{{800, 4}}));
  ASSERT_EQ(speaker.shows_at_tone.size(), 1u);
  EXPECT_GT(speaker.shows_at_tone[0], shows_before) << "the screen is shown before the tone";
}

TEST(ConsoleBell, CodeSevenWrittenToTheScreenSoundsTheBell) {
  ConsoleRig rig;
  rig.console.start_up(80);
  // The bytes are a, 7, b. The row then reads "ab", so code 7 takes no cell and does not move the
  // cursor.
  console::write_text(rig.screen(), "a\ab");
  EXPECT_EQ(rig.speaker.tones, (Tones{{800, 4}}));
  EXPECT_EQ(rig.row(1), "ab");
}

// Both ways to the bell must check for the Break before the tone. The lambdas capture nothing,
// which lets them convert to the plain function pointer in Case.
TEST(ConsoleBell, APendingBreakEndsTheProgramInsteadOfTheTone) {
  struct Case {
    const char* name;
    void (*ring)(console::Console&);
  };
  const Case cases[] = {
      {"sound bell", [](console::Console& c) { c.sound_bell(); }},
      {"code 7 on the screen", [](console::Console& c) { console::write_text(c.screen(), "\a"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRig rig;
    rig.console.start_up(80);
    console::write_text(rig.screen(), "Sorting KORVENT.DIR...");
    // The request is set after start_up, which clears a pending one; set earlier, it would be lost
    // and nothing would be thrown.
    rig.break_request.set();
    EXPECT_THROW(c.ring(rig.console), trap::ProgramEnd);
    EXPECT_TRUE(rig.speaker.tones.empty());
    EXPECT_EQ(rig.row(1), "Sorting KORVENT.DIR...");
    EXPECT_EQ(rig.row(2), "*Break*");
    EXPECT_FALSE(rig.break_request.is_set());
  }
}

// A slow printer finds on the display whatever was written to the screen before each byte, and
// before the end of the document.
TEST(ConsolePrinter, EveryPrinterCallFindsTheScreenShown) {
  ConsoleRig rig;
  rig.console.start_up(80);
  std::vector<std::string> seen;
  // The hook reads what the display was last shown, not the screen's present contents, so a
  // missing show before a byte would leave older text in seen.
  rig.printer.before_send = [&](std::uint8_t) {
    seen.push_back(testing_support::trimmed_row(rig.display.shown, 1));
  };
  console::write_text(rig.screen(), "first");
  console::write_text(rig.console.printer(), "A");
  console::write_text(rig.screen(), " second");
  console::write_text(rig.console.printer(), "B", true);
  console::write_text(rig.screen(), " third");
  // Four sends are expected in all, so the document's end passes no byte through the hook; its
  // show is proved by " third" reaching the display.
  rig.console.printer().end_document();
  EXPECT_EQ(testing_support::trimmed_row(rig.display.shown, 1), "first second third");
  // A, then B and the line end's carriage return and line feed.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"first", "first second", "first second", "first second"}));
}

TEST(ConsoleErrorTone, IsAThousandThenFiveHundredHertzOfOneTickWithoutABreakCheck) {
  ConsoleRig rig;
  rig.console.start_up(80);
  rig.break_request.set();
  rig.console.error_tone();
  EXPECT_EQ(rig.speaker.tones, (Tones{{1000, 1}, {500, 1}}));
  EXPECT_TRUE(rig.break_request.is_set()) << "the Break waits for its own check";
}

TEST(ConsoleBreakCheck, ReturnsWhenNoRequestIsPending) {
  ConsoleRig rig;
  rig.console.start_up(80);
  console::write_text(rig.screen(), "menu");
  EXPECT_NO_THROW(rig.console.break_check());
  EXPECT_EQ(rig.row(1), "menu");
  EXPECT_EQ(rig.row(2), "");
  EXPECT_EQ(rig.screen().cursor_row(), 1);
  EXPECT_EQ(rig.screen().cursor_column(), 5);
}

// The line end is written even when the cursor is already in column 1: from row 5 the message goes
// to row 6. From row 24 the line end scrolls instead, so the message stays on row 24.
TEST(ConsoleBreakCheck, WritesALineEndAndBreakThenEndsTheProgram) {
  struct Case {
    const char* name;
    int width, row, column;
    int message_row;
  };
  const Case cases[] = {
      {"after a prompt", 80, 14, 21, 15},
      {"at the start of a row", 80, 5, 1, 6},
      {"on row 24, scrolling", 80, 24, 10, 24},
      {"at 40 columns", 40, 3, 38, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRig rig;
    rig.console.start_up(c.width);
    rig.screen().move_cursor(c.row, c.column);
    rig.break_request.set();
    EXPECT_THROW(rig.console.break_check(), trap::ProgramEnd);
    EXPECT_EQ(rig.row(c.message_row), "*Break*");
    EXPECT_EQ(rig.screen().cursor_row(), c.message_row);
    // The seven characters of "*Break*" from column 1 leave the cursor in column 8, which shows
    // that no line end follows them.
    EXPECT_EQ(rig.screen().cursor_column(), 8);
    EXPECT_FALSE(rig.break_request.is_set());
    EXPECT_TRUE(rig.speaker.tones.empty());
  }
}

TEST(ConsoleFinish, SilencesShowsTheUnderlineCursorAndPresents) {
  ConsoleRig rig;
  rig.console.start_up(80);
  // Start-up hides the cursor and the half block is set here, so finish has to change both
  // visibility and shape for the checks to hold.
  rig.screen().set_cursor_shape(console::CursorShape::HalfBlock);
  const int shows = rig.display.shows;
  rig.console.finish();
  EXPECT_EQ(rig.speaker.silences, 1);
  EXPECT_TRUE(rig.screen().cursor_visible());
  EXPECT_EQ(rig.screen().cursor_shape(), console::CursorShape::Underline);
  EXPECT_GT(rig.display.shows, shows);
  EXPECT_EQ(rig.printer.bytes, "") << "nothing is sent to the printer at the end";
}

}  // namespace
