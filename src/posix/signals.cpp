// The signal handlers of the run. They only set flags, write one byte into the wake-up pipe and,
// for the Break notification, silence the tone: everything else happens in the program's flow.
// The crash handlers are the exception: they put the terminal back and let the signal go on.
#include "posix/signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <csignal>
#include <cstring>

namespace platform {
namespace {

constexpr std::array kBreakSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array kFlowSignals = {SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
// A write past the file-size limit then fails (as "Disk full") instead of killing the program
// with the terminal in raw mode; a printer device that goes away fails the same way.
constexpr std::array kIgnoredSignals = {SIGXFSZ, SIGPIPE};

SignalTargets g_targets;
std::atomic<int> g_stop_signal{0};  // the first request to stop sent by a process, or 0
int g_wake_pipe[2] = {-1, -1};
std::atomic<bool> g_events[3];  // indexed by SignalEvent
static_assert(std::atomic<bool>::is_always_lock_free);

termios g_saved_modes;
bool g_have_saved_modes = false;
std::array<char, 512> g_restore_bytes{};
std::atomic<std::size_t> g_restore_length{0};

struct SavedAction {
  int signal;
  struct sigaction action;
};
std::array<SavedAction, kBreakSignals.size() + kFlowSignals.size() + kCrashSignals.size() +
                            kIgnoredSignals.size()>
    g_saved;
std::size_t g_saved_count = 0;

std::atomic<bool>& event_flag(SignalEvent event) {
  return g_events[static_cast<int>(event)];
}

void wake() noexcept {
  const char byte = 1;
  // A full pipe already wakes the wait; nothing to do about a failed write here.
  [[maybe_unused]] ssize_t written = write(g_wake_pipe[1], &byte, 1);
}

// A request sent by a process (kill, sigqueue) carries a user code; the kernel's own, such as
// the hang-up of a closed terminal, does not, and is taken as the end of the terminal's input.
void on_break(int signal, siginfo_t* info, void* /*context*/) {
  const int saved_errno = errno;
  if (info != nullptr && info->si_code <= 0) {
    int none = 0;
    g_stop_signal.compare_exchange_strong(none, signal);
  }
  if (g_targets.break_request != nullptr) {
    g_targets.break_request->set();
  }
  if (g_targets.silence_tone != nullptr) {
    g_targets.silence_tone();
  }
  wake();
  errno = saved_errno;
}

void on_flow_signal(int signal) {
  const int saved_errno = errno;
  SignalEvent event = signal == SIGWINCH  ? SignalEvent::Resize
                      : signal == SIGTSTP ? SignalEvent::Suspend
                                          : SignalEvent::Resume;
  event_flag(event).store(true);
  wake();
  errno = saved_errno;
}

// The disposition is back to the default already (SA_RESETHAND) and the signal not blocked
// (SA_NODEFER, and left out of the handler's mask), so raising it again ends the program at
// once, the way the signal means to.
void on_crash(int signal) {
  const std::size_t length = g_restore_length.load();
  if (length > 0) {
    [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, g_restore_bytes.data(), length);
  }
  if (g_have_saved_modes) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
  }
  raise(signal);
}

void open_wake_pipe() {
  if (g_wake_pipe[0] >= 0) {
    return;
  }
  if (pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
  }
}

// The handler runs with every other signal blocked; its own signal too, unless SA_NODEFER.
void take_over(int signal, struct sigaction action) {
  sigfillset(&action.sa_mask);
  if ((action.sa_flags & SA_NODEFER) != 0) {
    sigdelset(&action.sa_mask, signal);
  }
  SavedAction& saved = g_saved[g_saved_count++];
  saved.signal = signal;
  sigaction(signal, &action, &saved.action);
  // A signal that was ignored when the program started (nohup, say) stays ignored; the window
  // size and the resumption are only looked at, never acted upon in a way one could refuse.
  if (saved.action.sa_handler == SIG_IGN && signal != SIGWINCH && signal != SIGCONT) {
    sigaction(signal, &saved.action, nullptr);
  }
}

void take_over(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  take_over(signal, action);
}

void take_over(int signal, void (*handler)(int, siginfo_t*, void*), int flags) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = flags | SA_SIGINFO;
  take_over(signal, action);
}

template <typename Signals>
void give_back(const Signals& signals) {
  for (std::size_t i = 0; i < g_saved_count; ++i) {
    for (int signal : signals) {
      if (g_saved[i].signal == signal) {
        sigaction(signal, &g_saved[i].action, nullptr);
      }
    }
  }
}

sigset_t break_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kBreakSignals) {
    sigaddset(&set, signal);
  }
  return set;
}

}  // namespace

void set_crash_restore_sequence(const char* bytes) {
  const std::size_t length = std::min(std::strlen(bytes), g_restore_bytes.size());
  g_restore_length.store(0);
  std::memcpy(g_restore_bytes.data(), bytes, length);
  g_restore_length.store(length);
}

int wakeup_fd() noexcept {
  return g_wake_pipe[0];
}

void drain_wakeups() noexcept {
  std::array<char, 64> sink;
  while (read(g_wake_pipe[0], sink.data(), sink.size()) > 0) {
  }
}

bool take_signal_event(SignalEvent event) noexcept {
  return event_flag(event).exchange(false);
}

// The stop reaches every process of the job at once, this one included, so whatever started
// the program (a shell script, make) stops with it and the shell sees a stopped job.
void stop_job() {
  struct sigaction ours {};
  struct sigaction stop_default {};
  stop_default.sa_handler = SIG_DFL;
  sigemptyset(&stop_default.sa_mask);
  sigaction(SIGTSTP, &stop_default, &ours);
  kill(0, SIGTSTP);  // the process stops here until it is continued
  sigaction(SIGTSTP, &ours, nullptr);
}

SignalHandlers::SignalHandlers(SignalTargets targets) {
  assert(g_saved_count == 0 && "one owner of the signals at a time");
  g_targets = targets;
  g_stop_signal.store(0);
  open_wake_pipe();
  g_have_saved_modes = tcgetattr(STDIN_FILENO, &g_saved_modes) == 0;
  g_saved_count = 0;
  for (int signal : kBreakSignals) {
    take_over(signal, on_break, SA_RESTART);
  }
  for (int signal : kFlowSignals) {
    take_over(signal, on_flow_signal, SA_RESTART);
  }
  for (int signal : kCrashSignals) {
    take_over(signal, on_crash, SA_RESETHAND | SA_NODEFER);
  }
  for (int signal : kIgnoredSignals) {
    take_over(signal, SIG_IGN, 0);
  }
}

SignalHandlers::~SignalHandlers() {
  give_back_break_signals();
  give_back(kFlowSignals);
  give_back(kCrashSignals);
  give_back(kIgnoredSignals);
  g_saved_count = 0;
}

void SignalHandlers::give_back_break_signals() noexcept {
  sigset_t set = break_signal_set();
  sigprocmask(SIG_BLOCK, &set, nullptr);
  give_back(kBreakSignals);
}

int SignalHandlers::stop_signal() const noexcept {
  return g_stop_signal.load();
}

}  // namespace platform
