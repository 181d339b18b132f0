// The line on standard error for a failure ending: what failed, why, and the directory file's
// state, each phrase from its own part.
#include "shell/account.h"

#include <gtest/gtest.h>

namespace {

using directory::FileState;
using trap::Label;

TEST(ErrorLine, SaysWhatFailedWhyAndWhatTheFileHolds) {
  const struct {
    Label point;
    const char* why;
    FileState state;
    const char* line;
  } cases[] = {
      {Label::MoveOpening, "KORVENT.DIR: Permission denied", FileState::AsLoaded,
       "the move did not start: KORVENT.DIR: Permission denied; KORVENT.DIR is as it was"},
      {Label::SortNotInitialised, "there was no KORVENT.DIR in this folder", FileState::Removed,
       "the sort did not start: there was no KORVENT.DIR in this folder; none is left behind"},
      {Label::MoveBlankTemplate, "KORVENT.DIR: No space left on device", FileState::AsLoaded,
       "saving the move failed: KORVENT.DIR: No space left on device; KORVENT.DIR is as it was"},
      {Label::SortPassAndWriteBack, "KORVENT.DIR: Input/output error", FileState::Unknown,
       "saving the sort failed: KORVENT.DIR: Input/output error; KORVENT.DIR may hold only part "
       "of the changes"},
      {Label::MoveWriteBack, "KORVENT.DIR: Input/output error", FileState::Written,
       "saving the move failed: KORVENT.DIR: Input/output error; KORVENT.DIR holds all the "
       "changes"},
      {Label::SortPassAndWriteBack, "KORVENT.DIR: Input/output error", FileState::PutBackAtStart,
       "saving the sort failed: KORVENT.DIR: Input/output error; KORVENT.DIR is put back as it "
       "was at the next start"},
      {Label::Listing, "Out of Paper", FileState::AsLoaded,
       "printing the directory stopped: Out of Paper; KORVENT.DIR is as it was"},
      {Label::MoveLoading, "KORVENT.DIR: Input/output error", FileState::AsLoaded,
       "the move stopped while reading the directory: KORVENT.DIR: Input/output error; "
       "KORVENT.DIR is as it was"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::error_line({c.point, c.why}, c.state), c.line);
  }
}

}  // namespace
