// The signals the program takes over for its run: the Ctrl+Break notification (SIGINT) and the
// requests to stop (SIGTERM, SIGHUP), suspend and resume, a changed window size, and the crash
// signals, which put the terminal's modes back before the program dies.
#pragma once

#include "console/break_request.h"

namespace platform {

struct SignalTargets {
  console::BreakRequest* break_request = nullptr;
  // Called from the handler of the Break notification: must be async-signal-safe.
  void (*silence_tone)() noexcept = nullptr;
};

// Takes the signals over for as long as it lives, and gives every handler back when it goes, on
// every way out of the run. Made before the terminal is set up, so that the curses library keeps
// its hands off the signals; remembers the terminal modes of standard input for the crash path.
// One at a time.
class SignalHandlers {
 public:
  explicit SignalHandlers(SignalTargets targets);
  // SIGINT, SIGTERM and SIGHUP stay blocked until the process exits, so that one arriving after
  // the program end cannot turn its exit status into a death by signal.
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

  // Puts back the handlers of SIGINT, SIGTERM and SIGHUP that were there before the run, keeping
  // the three signals blocked so nothing ends the program before the terminal is restored. From
  // then on stop_signal() no longer changes.
  void give_back_break_signals() noexcept;

  // The first of SIGINT, SIGTERM and SIGHUP that another process sent since the handlers were
  // taken, or 0. The hang-up the kernel sends for a closed terminal is not one: it is the end of
  // the terminal's input.
  int stop_signal() const noexcept;
};

// What happened since it was last asked; each is cleared by asking.
enum class SignalEvent { Resize, Suspend, Resume };

// Bytes the crash path writes to the terminal before it restores the modes (leave the alternate
// screen, show the cursor, plain colours). Copied; at most a few hundred bytes are kept.
void set_crash_restore_sequence(const char* bytes);

// The read end of the wake-up pipe: readable after any handled signal, so a wait on the
// keyboard can include it. drain_wakeups() empties it.
int wakeup_fd() noexcept;
void drain_wakeups() noexcept;

bool take_signal_event(SignalEvent event) noexcept;

// Stops the whole job, as the terminal's suspend character stops every program of the job
// (a shell, make, a wrapper included), and returns when it is continued. The caller has put
// the terminal back into its normal modes before.
void stop_job();

}  // namespace platform
