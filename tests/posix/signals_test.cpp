// The handlers taken over for the run, and given back when their owner goes.
#include "posix/signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace platform {
namespace {

void before_the_run(int) {}

struct sigaction current_action(int signal) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return action;
}

// The owner leaves SIGINT, SIGTERM and SIGHUP blocked for the rest of the process; a test
// process goes on, so it unblocks them.
void unblock_every_signal() {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
}

bool break_signals_blocked() {
  sigset_t blocked;
  sigprocmask(SIG_SETMASK, nullptr, &blocked);
  return sigismember(&blocked, SIGINT) == 1 && sigismember(&blocked, SIGTERM) == 1 &&
         sigismember(&blocked, SIGHUP) == 1;
}

constexpr int kTakenOver[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT, SIGSEGV,
                              SIGBUS, SIGFPE,  SIGILL, SIGABRT,  SIGQUIT, SIGXFSZ, SIGPIPE};

void set_handlers_before_the_run() {
  for (int signal : kTakenOver) {
    struct sigaction action {};
    action.sa_handler = before_the_run;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

TEST(Signals, EveryHandlerTakenOverIsGivenBackWhenTheOwnerGoes) {
  set_handlers_before_the_run();
  {
    const SignalHandlers handlers({});
    EXPECT_EQ(current_action(SIGXFSZ).sa_handler, SIG_IGN);
    EXPECT_EQ(current_action(SIGPIPE).sa_handler, SIG_IGN);
    for (int signal : kTakenOver) {
      EXPECT_NE(current_action(signal).sa_handler, before_the_run) << signal;
    }
  }
  for (int signal : kTakenOver) {
    EXPECT_EQ(current_action(signal).sa_handler, before_the_run) << signal;
  }
  EXPECT_TRUE(break_signals_blocked());
  unblock_every_signal();
}

// A fault that leaves the run by an exception passes the owner too: nothing stays taken over.
TEST(Signals, AnExceptionThroughTheRunGivesEveryHandlerBack) {
  set_handlers_before_the_run();
  try {
    const SignalHandlers handlers({});
    throw std::runtime_error("a fault of the run");
  } catch (const std::runtime_error&) {
  }
  for (int signal : kTakenOver) {
    EXPECT_EQ(current_action(signal).sa_handler, before_the_run) << signal;
  }
  unblock_every_signal();
  {
    const SignalHandlers again({});  // and a new owner can take them again
    EXPECT_NE(current_action(SIGTSTP).sa_handler, before_the_run);
  }
  unblock_every_signal();
}

// The Break signals go back early, at the program end, while the rest stay taken over.
TEST(Signals, TheBreakSignalsGoBackBeforeTheRest) {
  set_handlers_before_the_run();
  {
    SignalHandlers handlers({});
    handlers.give_back_break_signals();
    EXPECT_TRUE(break_signals_blocked());
    EXPECT_EQ(current_action(SIGTERM).sa_handler, before_the_run);
    EXPECT_NE(current_action(SIGTSTP).sa_handler, before_the_run);
  }
  unblock_every_signal();
}

// A crash handler raises its signal again to die by it: the signal must not be blocked then,
// while every other one is.
TEST(Signals, ACrashHandlerRunsWithItsOwnSignalUnblocked) {
  {
    const SignalHandlers handlers({});
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) {
      const struct sigaction action = current_action(signal);
      EXPECT_NE(action.sa_flags & SA_NODEFER, 0) << signal;
      EXPECT_NE(action.sa_flags & SA_RESETHAND, 0) << signal;
      EXPECT_EQ(sigismember(&action.sa_mask, signal), 0) << signal;
      EXPECT_EQ(sigismember(&action.sa_mask, SIGINT), 1) << signal;
    }
  }
  unblock_every_signal();
}

// A request to stop sent by a process is a Break whose signal decides the exit status: the first
// one counts, and a new run starts without one.
TEST(Signals, TheFirstRequestToStopFromAProcessIsKept) {
  console::BreakRequest break_request;
  {
    const SignalHandlers handlers({&break_request, nullptr});
    EXPECT_EQ(handlers.stop_signal(), 0);
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    EXPECT_TRUE(break_request.take());
    EXPECT_EQ(handlers.stop_signal(), SIGTERM);
    ASSERT_EQ(::kill(::getpid(), SIGHUP), 0);
    EXPECT_TRUE(break_request.take());
    EXPECT_EQ(handlers.stop_signal(), SIGTERM);
  }
  unblock_every_signal();
  {
    const SignalHandlers handlers({&break_request, nullptr});
    EXPECT_EQ(handlers.stop_signal(), 0);
  }
  unblock_every_signal();
}

}  // namespace
}  // namespace platform
