// The line on standard error for a failure ending: what failed, why, and the directory file's
// state, each phrase from its own part.
#include "shell/account.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using directory::FileState;
using trap::Label;

// Each row is one failure ending, and the whole line is compared, so a changed word, separator or
// plural in any phrase fails the rows that use it. A new ending needs only a new row.
TEST(ErrorLine, SaysWhatFailedWhyAndWhatTheFileHolds) {
  // The rows name their fields, and designated initialisers must keep the order of declaration, so
  // moving a field here means reordering the rows too. The last two fields have defaults, so a row
  // sets them only when its ending needs them.
  const struct {
    // Picks the opening phrase. Several points can share one: MoveBlankTemplate and MoveWriteBack
    // both give "saving the move failed", while MoveOpening gives "the move did not start".
    Label point;
    // Expected word for word after the opening phrase and a colon, even when it has colons of its
    // own, as in "no printer: --printer=none: printing is turned off".
    const char* why;
    // Picks the clause after the reason, and the point matters too: AsLoaded ends a move's line
    // with "KORVENT.DIR is as it was" but adds nothing to a listing's, whereas PutBackAtStart is
    // reported for both.
    FileState state;
    const char* line;
    // No value and zero differ for a listing: without a count the line opens "printing the
    // directory stopped", 0 gives "nothing was printed", 1 gives "after 1 line" and 23 gives
    // "after 23 lines". For a move the count is ignored, as the row with 5 checks.
    std::optional<int> lines_printed = std::nullopt;
    // When not empty, it becomes the last clause, after the file's state and a semicolon; when
    // empty, the line must end without a dangling separator. The two rows for OtherProgramsVersion
    // differ only in this.
    const char* undone = "";
  } cases[] = {
      {.point = Label::MoveOpening,
       .why = "KORVENT.DIR: Permission denied",
       .state = FileState::AsLoaded,
       .line = "the move did not start: KORVENT.DIR: Permission denied; KORVENT.DIR is as it was"},
      {.point = Label::SortNotInitialised,
       .why = "there was no KORVENT.DIR in this folder",
       .state = FileState::Removed,
       .line =
           "the sort did not start: there was no KORVENT.DIR in this folder; none is left behind"},
      {.point = Label::MoveBlankTemplate,
       .why = "KORVENT.DIR: No space left on device",
       .state = FileState::AsLoaded,
       .line = "saving the move failed: KORVENT.DIR: No space left on device; KORVENT.DIR is as it "
               "was"},
      {.point = Label::SortPassAndWriteBack,
       .why = "KORVENT.DIR: Input/output error",
       .state = FileState::Unknown,
       .line = "saving the sort failed: KORVENT.DIR: Input/output error; KORVENT.DIR may hold only "
               "part of the changes: the next start puts it back as it was, or keeps them all"},
      {.point = Label::MoveWriteBack,
       .why = "KORVENT.DIR: Input/output error",
       .state = FileState::Written,
       .line = "saving the move failed: KORVENT.DIR: Input/output error; KORVENT.DIR holds all the "
               "changes"},
      {.point = Label::MoveWriteBack,
       .why = "KORVENT.DIR was changed by another program since it was read",
       .state = FileState::OtherProgramsVersion,
       .line = "saving the move failed: KORVENT.DIR was changed by another program since it was "
               "read; nothing was written over it"},
      {.point = Label::MoveWriteBack,
       .why = "KORVENT.DIR was changed by another program since it was read",
       .state = FileState::OtherProgramsVersion,
       .line = "saving the move failed: KORVENT.DIR was changed by another program since it was "
               "read; nothing was written over it; entries 1 and 2, 3 and 60 were not exchanged",
       .lines_printed = std::nullopt,
       .undone = "entries 1 and 2, 3 and 60 were not exchanged"},
      {.point = Label::SortPassAndWriteBack,
       .why = "KORVENT.DIR: Input/output error",
       .state = FileState::PutBackAtStart,
       .line = "saving the sort failed: KORVENT.DIR: Input/output error; KORVENT.DIR is put back "
               "as it was at the next start"},
      {.point = Label::Listing,
       .why = "/dev/lp0: out of paper",
       .state = FileState::AsLoaded,
       .line = "printing stopped after 23 lines: /dev/lp0: out of paper",
       .lines_printed = 23},
      {.point = Label::Listing,
       .why = "/dev/lp0: not answering (timed out)",
       .state = FileState::AsLoaded,
       .line = "printing stopped after 1 line: /dev/lp0: not answering (timed out)",
       .lines_printed = 1},
      {.point = Label::Listing,
       .why = "no printer: --printer=none: printing is turned off",
       .state = FileState::AsLoaded,
       .line = "nothing was printed: no printer: --printer=none: printing is turned off",
       .lines_printed = 0},
      // The empty file a listing made where there was none is gone again: nothing to say.
      {.point = Label::Listing,
       .why = "no printer: --printer=none: printing is turned off",
       .state = FileState::Removed,
       .line = "nothing was printed: no printer: --printer=none: printing is turned off",
       .lines_printed = 0},
      // Handed whole to a spool whose job then failed: how far the printer got is not known.
      {.point = Label::Listing,
       .why = "spool queue office: device fault (job 12 aborted)",
       .state = FileState::AsLoaded,
       .line = "printing the directory stopped: spool queue office: device fault (job 12 aborted)"},
      // A listing that found the journal of a write-back cut short says what became of it.
      {.point = Label::Listing,
       .why = "KORVENT.DIR: Input/output error",
       .state = FileState::PutBackAtStart,
       .line = "printing the directory stopped: KORVENT.DIR: Input/output error; KORVENT.DIR is "
               "put back as it was at the next start"},
      // Only the listing tells how far printing got.
      {.point = Label::MoveWriteBack,
       .why = "KORVENT.DIR: Input/output error",
       .state = FileState::AsLoaded,
       .line = "saving the move failed: KORVENT.DIR: Input/output error; KORVENT.DIR is as it was",
       .lines_printed = 5},
      {.point = Label::MoveLoading,
       .why = "KORVENT.DIR: Input/output error",
       .state = FileState::AsLoaded,
       .line = "the move stopped while reading the directory: KORVENT.DIR: Input/output error; "
               "KORVENT.DIR is as it was"},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, so one run shows every phrase that a
  // change has affected.
  for (const auto& c : cases) {
    // The first argument is filled by position, not by name: the count comes third and the undone
    // text last, unlike the order in a row. The file's state is passed separately, as the second
    // argument.
    EXPECT_EQ(shell::error_line({c.point, c.why, c.lines_printed, "", c.undone}, c.state), c.line);
  }
}

}  // namespace
