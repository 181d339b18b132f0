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
  // The prompt, the cursor's place and its showing may reach the terminal in separate reads.
  if (session.wait_for_text(row, column, "Enter Selection: ") &&
      session.wait_for_cursor(row, column + 17) &&
      session.wait_for([&] { return session.cursor().visible; })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no selection prompt at row " << row << "\n"
                                       << session.screen_dump();
}

// The program has ended by itself with `status`, having written exactly `error_output` on
// standard error, and the terminal is back in the modes it had before: the normal screen, the
// cursor visible, the same terminal modes.
inline ::testing::AssertionResult ended_with(PtySession& session, int status,
                                             std::string_view error_output) {
  const std::optional<ExitStatus> ended = session.wait_exit();
  if (!ended) return ::testing::AssertionFailure() << "still running\n" << session.screen_dump();
  if (!ended->exited || ended->code != status) {
    return ::testing::AssertionFailure() << "exit code " << ended->code << " (not " << status
                                         << "), signal " << ended->signal << "\n"
                                         << session.screen_dump();
  }
  if (session.error_output() != error_output) {
    return ::testing::AssertionFailure() << "standard error: \"" << session.error_output()
                                         << "\"\n  instead of: \"" << error_output << "\"";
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

// Ended by choice 0 or the Break: status 0 and nothing on standard error.
inline ::testing::AssertionResult ended_cleanly(PtySession& session) {
  return ended_with(session, 0, "");
}

// Ended through a failure: status 1 and the one line of its account.
inline ::testing::AssertionResult ended_failing(PtySession& session, std::string_view account) {
  return ended_with(session, 1, "korvent-reorg: " + std::string(account) + "\n");
}

}  // namespace e2e
