// When queued tones sound: one after the other, never over each other.
#include "terminal/terminal_speaker.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using std::chrono::milliseconds;

TEST(ToneSchedule, ATonePlaysAtOnceWhenQuietAndAfterTheOneStillSounding) {
  ToneSchedule schedule;
  const ToneClock::time_point start{std::chrono::seconds(100)};
  EXPECT_EQ(schedule.add(start, milliseconds(55)) - start, milliseconds(0));
  EXPECT_TRUE(schedule.sounding_at(start + milliseconds(54)));
  // The error tone's second half follows the first.
  EXPECT_EQ(schedule.add(start, milliseconds(55)) - start, milliseconds(55));
  // A bell asked for while both sound waits for them.
  EXPECT_EQ(schedule.add(start + milliseconds(10), milliseconds(220)) - start, milliseconds(110));
  EXPECT_TRUE(schedule.sounding_at(start + milliseconds(329)));
  EXPECT_FALSE(schedule.sounding_at(start + milliseconds(330)));
  // Once all is quiet, the next starts when it is asked for.
  EXPECT_EQ(schedule.add(start + milliseconds(400), milliseconds(55)) - start, milliseconds(400));
}

TEST(ToneSchedule, SilenceEndsTheWait) {
  ToneSchedule schedule;
  const ToneClock::time_point start{std::chrono::seconds(5)};
  schedule.add(start, milliseconds(220));
  schedule.clear();
  EXPECT_FALSE(schedule.sounding_at(start));
  EXPECT_EQ(schedule.add(start + milliseconds(1), milliseconds(55)) - start, milliseconds(1));
}

TEST(ToneLength, TicksOfTheClockInMilliseconds) {
  EXPECT_EQ(tone_length(1), milliseconds(55));
  EXPECT_EQ(tone_length(4), milliseconds(220));
  EXPECT_EQ(tone_length(0), milliseconds(0));
}

// Without a console tone generator (a pseudo-terminal, a pipe) the bell rings once for a run of
// tones, and again once the run has ended.
TEST(TerminalSpeaker, RingsTheBellOncePerRunOfTonesWhereThereIsNoToneGenerator) {
  int rings = 0;
  TerminalSpeaker speaker(-1, [&rings] { ++rings; });
  const ToneClock::time_point start{std::chrono::seconds(100)};
  speaker.tone_at(1000, 1, start);                    // sounds 55 ms
  speaker.tone_at(500, 1, start + milliseconds(54));  // queued behind it, until 110 ms
  EXPECT_EQ(rings, 1);
  speaker.tone_at(500, 1, start + milliseconds(109));  // still the same run
  EXPECT_EQ(rings, 1);
  speaker.tone_at(800, 4, start + milliseconds(165));  // the run has ended at 165 ms
  EXPECT_EQ(rings, 2);
  speaker.silence();
  speaker.tone_at(800, 4, start + milliseconds(166));  // a silence ends the run at once
  EXPECT_EQ(rings, 3);
}

}  // namespace
}  // namespace platform
