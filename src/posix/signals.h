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

// What happened since it was last asked; each is cleared by asking.
enum class SignalEvent { Resize, Suspend, Resume };

// Installs the handlers. Call before the terminal is set up, so that the curses library keeps
// its hands off the signals. Remembers the terminal modes of standard input for the crash path.
void install_signal_handlers(SignalTargets targets);

// Bytes the crash path writes to the terminal before it restores the modes (leave the alternate
// screen, show the cursor, plain colours). Copied; at most a few hundred bytes are kept.
void set_crash_restore_sequence(const char* bytes);

// The read end of the wake-up pipe: readable after any handled signal, so a wait on the
// keyboard can include it. drain_wakeups() empties it.
int wakeup_fd() noexcept;
void drain_wakeups() noexcept;

bool take_signal_event(SignalEvent event) noexcept;

// The first of SIGINT, SIGTERM and SIGHUP that another process sent since the handlers were
// installed, or 0. The hang-up the kernel sends for a closed terminal is not one: it is the end
// of the terminal's input.
int stop_signal() noexcept;

// Stops the process as the default SIGTSTP action would, and returns when it is continued.
// The caller has put the terminal back into its normal modes before.
void stop_process();

// Puts back the handlers of SIGINT, SIGTERM and SIGHUP that were there before the run, keeping
// the three signals blocked so nothing ends the program before the terminal is restored.
void give_back_break_signals();
// Puts back every other handler. The three signals stay blocked until the process exits, so
// that one arriving after the program end cannot turn its exit status into a death by signal.
void give_back_all_signals();

}  // namespace platform
