// The main menu as the terminal shows it, and the checks that every end-to-end test starts or
// ends with.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pty_session.h"

namespace e2e {

struct PlacedText {
  int row;
  int column;
  std::string_view text;
};

inline constexpr PlacedText kFirstMenu[] = {
    {2, 15, "Program to reorganize the KORVENT.DIR Dialing Directory"},
    {5, 21, "<0> To terminate program"},
    {7, 21, "<1> To move (swap) directory entries within directory"},
    {9, 21, "<2> To list entire directory on printer"},
    {11, 21, "<3> To sort directory alphabetically by NAME field"},
    {14, 21, "Enter Selection: "},
};
inline constexpr int kPromptRow = 14;
inline constexpr int kAnswerColumn = 38;

// Waits until the selection prompt is up with the cursor where the answer is typed.
inline ::testing::AssertionResult wait_for_selection_prompt(PtySession& session,
                                                            int row = kPromptRow, int column = 21) {
  if (session.wait_for_text(row, column, "Enter Selection: ") &&
      session.wait_for_cursor(row, column + 17)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no selection prompt at row " << row << "\n"
                                       << session.screen_dump();
}

// The program has ended by itself with status 0, having written nothing on standard error, and
// the terminal is back in the modes it had before: the normal screen, the cursor visible, the
// same terminal modes.
inline ::testing::AssertionResult ended_cleanly(PtySession& session) {
  const std::optional<ExitStatus> status = session.wait_exit();
  if (!status) return ::testing::AssertionFailure() << "still running\n" << session.screen_dump();
  if (!status->exited || status->code != 0) {
    return ::testing::AssertionFailure()
           << "exit code " << status->code << ", signal " << status->signal << "\n"
           << session.screen_dump();
  }
  if (!session.error_output().empty()) {
    return ::testing::AssertionFailure() << "standard error: " << session.error_output();
  }
  if (session.on_alternate_screen()) {
    return ::testing::AssertionFailure() << "left on the alternate screen";
  }
  if (!session.cursor().visible) return ::testing::AssertionFailure() << "cursor left hidden";
  if (!same_modes(session.modes_at_start(), session.modes_now())) {
    return ::testing::AssertionFailure() << "terminal modes not restored";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace e2e
