// The line on standard error for a failure ending: what failed, why, and the directory file's
// state, each phrase from its own part.
#include "shell/account.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using directory::FileState;
using trap::Label;

TEST(ErrorLine, SaysWhatFailedWhyAndWhatTheFileHolds) {
  const struct {
    Label point;
    const char* why;
    FileState state;
    const char* line;
    std::optional<int> lines_printed = std::nullopt;
    const char* undone = "";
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
      {Label::MoveWriteBack, "KORVENT.DIR was changed by another program since it was read",
       FileState::OtherProgramsVersion,
       "saving the move failed: KORVENT.DIR was changed by another program since it was read; "
       "nothing was written over it"},
      {Label::MoveWriteBack, "KORVENT.DIR was changed by another program since it was read",
       FileState::OtherProgramsVersion,
       "saving the move failed: KORVENT.DIR was changed by another program since it was read; "
       "nothing was written over it; entries 1 and 2, 3 and 60 were not exchanged",
       std::nullopt, "entries 1 and 2, 3 and 60 were not exchanged"},
      {Label::SortPassAndWriteBack, "KORVENT.DIR: Input/output error", FileState::PutBackAtStart,
       "saving the sort failed: KORVENT.DIR: Input/output error; KORVENT.DIR is put back as it "
       "was at the next start"},
      {Label::Listing, "/dev/lp0: out of paper", FileState::AsLoaded,
       "printing stopped after 23 lines: /dev/lp0: out of paper", 23},
      {Label::Listing, "/dev/lp0: not answering (timed out)", FileState::AsLoaded,
       "printing stopped after 1 line: /dev/lp0: not answering (timed out)", 1},
      {Label::Listing, "no printer: --printer=none: printing is turned off", FileState::AsLoaded,
       "nothing was printed: no printer: --printer=none: printing is turned off", 0},
      // The empty file a listing made where there was none is gone again: nothing to say.
      {Label::Listing, "no printer: --printer=none: printing is turned off", FileState::Removed,
       "nothing was printed: no printer: --printer=none: printing is turned off", 0},
      // Handed whole to a spool whose job then failed: how far the printer got is not known.
      {Label::Listing, "spool queue office: device fault (job 12 aborted)", FileState::AsLoaded,
       "printing the directory stopped: spool queue office: device fault (job 12 aborted)"},
      // A listing that found the journal of a write-back cut short says what became of it.
      {Label::Listing, "KORVENT.DIR: Input/output error", FileState::PutBackAtStart,
       "printing the directory stopped: KORVENT.DIR: Input/output error; KORVENT.DIR is put back "
       "as it was at the next start"},
      // Only the listing tells how far printing got.
      {Label::MoveWriteBack, "KORVENT.DIR: Input/output error", FileState::AsLoaded,
       "saving the move failed: KORVENT.DIR: Input/output error; KORVENT.DIR is as it was", 5},
      {Label::MoveLoading, "KORVENT.DIR: Input/output error", FileState::AsLoaded,
       "the move stopped while reading the directory: KORVENT.DIR: Input/output error; "
       "KORVENT.DIR is as it was"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::error_line({c.point, c.why, c.lines_printed, "", c.undone}, c.state), c.line);
  }
}

}  // namespace
