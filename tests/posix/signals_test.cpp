// The handlers taken over for the run, and given back at its end.
#include "posix/signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

namespace platform {
namespace {

void before_the_run(int) {}

struct sigaction current_action(int signal) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return action;
}

TEST(Signals, EveryHandlerTakenOverIsGivenBackAtTheEnd) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT, SIGSEGV,
                         SIGBUS, SIGFPE,  SIGILL, SIGABRT,  SIGQUIT, SIGXFSZ, SIGPIPE};
  for (int signal : signals) {
    struct sigaction action {};
    action.sa_handler = before_the_run;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
  install_signal_handlers({});
  EXPECT_EQ(current_action(SIGXFSZ).sa_handler, SIG_IGN);
  EXPECT_EQ(current_action(SIGPIPE).sa_handler, SIG_IGN);
  for (int signal : signals) {
    EXPECT_NE(current_action(signal).sa_handler, before_the_run) << signal;
  }
  give_back_break_signals();
  give_back_all_signals();
  for (int signal : signals) {
    EXPECT_EQ(current_action(signal).sa_handler, before_the_run) << signal;
  }
  sigset_t blocked;
  sigemptyset(&blocked);
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
}

// A crash handler raises its signal again to die by it: the signal must not be blocked then,
// while every other one is.
TEST(Signals, ACrashHandlerRunsWithItsOwnSignalUnblocked) {
  install_signal_handlers({});
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) {
    const struct sigaction action = current_action(signal);
    EXPECT_NE(action.sa_flags & SA_NODEFER, 0) << signal;
    EXPECT_NE(action.sa_flags & SA_RESETHAND, 0) << signal;
    EXPECT_EQ(sigismember(&action.sa_mask, signal), 0) << signal;
    EXPECT_EQ(sigismember(&action.sa_mask, SIGINT), 1) << signal;
  }
  give_back_break_signals();
  give_back_all_signals();
  sigset_t blocked;
  sigemptyset(&blocked);
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
}

// A request to stop sent by a process is a Break whose signal decides the exit status: the first
// one counts, and a new run starts without one.
TEST(Signals, TheFirstRequestToStopFromAProcessIsKept) {
  console::BreakRequest break_request;
  install_signal_handlers({&break_request, nullptr});
  EXPECT_EQ(stop_signal(), 0);
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  EXPECT_TRUE(break_request.take());
  EXPECT_EQ(stop_signal(), SIGTERM);
  ASSERT_EQ(::kill(::getpid(), SIGHUP), 0);
  EXPECT_TRUE(break_request.take());
  EXPECT_EQ(stop_signal(), SIGTERM);
  give_back_break_signals();
  give_back_all_signals();
  sigset_t blocked;
  sigemptyset(&blocked);
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
  install_signal_handlers({&break_request, nullptr});
  EXPECT_EQ(stop_signal(), 0);
  give_back_break_signals();
  give_back_all_signals();
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
}

}  // namespace
}  // namespace platform
