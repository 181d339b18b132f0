// The trap's decisions carried out: no handler, the move handler, the sort handler, a failure
// while a handler runs, against the failure point; what the screen shows and what the account
// of the ending says.
#include "shell/failure_ending.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/case_names.h"
#include "support/fake_disk.h"
#include "support/fakes.h"

namespace {

using testing_support::ConsoleRig;
using testing_support::DiskStep;
using testing_support::FakeDisk;
using trap::Failure;
using trap::FailureCode;
using trap::Handler;
using trap::Label;

// Each test makes a fresh rig, so no cursor position, handler or open file carries over from one
// case to the next.
struct TrapRig {
  ConsoleRig rig;
  FakeDisk disk;
  trap::Trap trap;
  // Takes a reference to `disk`, so it has to stay declared after it: members are built in
  // declaration order and destroyed in reverse.
  directory::DirectoryFile directory{disk};

  TrapRig() {
    rig.console.start_up(80);
    // The starting point of the row numbers in the tests: row 10 is the cursor's own row, row 11
    // the one below it.
    rig.screen().move_cursor(10, 1);
  }

  // Raises the failure at `point` and carries out the trap's decision.
  shell::Account fail(FailureCode code, Label point, std::string reason = "") {
    // The failure carries only a code and a reason. Where it happened is known from the trap's
    // current step, so the point is entered first.
    trap.enter(point);
    return shell::end_through_failure(Failure(code, std::move(reason)), trap, rig.console,
                                      directory);
  }
};

struct Decision {
  Handler in_force;
  Label point;
  FailureCode code;
  const char* row11;  // what the trap writes below the cursor's row
  // The cursor's own row. An empty string in either row means that nothing may be written there.
  const char* row10;
};

class TrapDecision : public testing::TestWithParam<Decision> {};

// The names become part of test names, so they hold letters only. The empty string after the
// switch is reached only by a value that is none of the four enumerators.
const char* handler_name(Handler handler) {
  switch (handler) {
    case Handler::None:
      return "NoHandler";
    case Handler::Move:
      return "MoveHandler";
    case Handler::Sort:
      return "SortHandler";
    case Handler::Import:
      return "ImportHandler";
  }
  return "";
}

// Googletest needs a different name for each row. The point and the code are both in it because
// neither is enough: the rows without a handler differ only by code, and two Move rows share
// DiskNotReady.
std::string decision_name(const testing::TestParamInfo<Decision>& param_info) {
  return std::string(handler_name(param_info.param.in_force)) + "Line" +
         std::to_string(trap::label_number(param_info.param.point)) +
         testing_support::camel_case(trap::failure_text(static_cast<int>(param_info.param.code)));
}

TEST_P(TrapDecision, EndsTheProgramWithTheMessageItCallsFor) {
  const Decision& d = GetParam();
  TrapRig t;
  t.trap.make_in_force(d.in_force);
  // Opened before the failure so that the check below can tell a handler that closed the file from
  // one that had none to close.
  t.directory.open(directory::Access::ReadOnly);

  const shell::Account account = t.fail(d.code, d.point);

  EXPECT_EQ(t.rig.row(10), d.row10);
  EXPECT_EQ(t.rig.row(11), d.row11);
  EXPECT_EQ(account.point, d.point);
  // `fail` was given no reason here, so the account falls back to the standing text of the code.
  EXPECT_EQ(account.why, trap::failure_text(static_cast<int>(d.code))) << "no reason of its own";
  if (d.in_force != Handler::None) {
    EXPECT_FALSE(t.directory.is_open());
    EXPECT_FALSE(t.trap.pending());
    EXPECT_EQ(t.trap.step(), trap::handler_end_step(d.in_force)) << "resumed at its program end";
  } else {
    // With no handler nothing moves the trap on: its step is still the one that failed.
    EXPECT_EQ(t.trap.step(), d.point);
  }
}

// The point decides, not the code. The Sort handler says "not found" for TooManyFiles at its own
// opening, yet ends silently for DiskNotReady at the Move opening.
INSTANTIATE_TEST_SUITE_P(
    Table, TrapDecision,
    testing::Values(
        // No handler in force: the untrapped report, a line end first.
        Decision{Handler::None, Label::Listing, FailureCode::DeviceTimeout,
                 "Device Timeout in line 6000", ""},
        Decision{Handler::None, Label::Listing, FailureCode::DiskNotReady,
                 "Disk not Ready in line 6000", ""},
        // A handler's own opening step: "not found" where the cursor stands.
        Decision{Handler::Move, Label::MoveOpening, FailureCode::DiskNotReady, "",
                 "KORVENT.DIR not found."},
        Decision{Handler::Sort, Label::SortOpening, FailureCode::TooManyFiles, "",
                 "KORVENT.DIR not found."},
        Decision{Handler::Import, Label::ImportOpening, FailureCode::DiskNotReady, "",
                 "KORVENT.DIR not found."},
        Decision{Handler::Import, Label::ImportWriteBack, FailureCode::DiskFull, "", ""},
        // Any other failure point: a silent end.
        Decision{Handler::Move, Label::MoveWriteBack, FailureCode::DiskFull, "", ""},
        Decision{Handler::Move, Label::SortOpening, FailureCode::DiskNotReady, "", ""},
        Decision{Handler::Sort, Label::MoveOpening, FailureCode::DiskNotReady, "", ""},
        Decision{Handler::Sort, Label::Listing, FailureCode::OutOfPaper, "", ""},
        Decision{Handler::Move, Label::Listing, FailureCode::DeviceFault, "", ""}),
    decision_name);

TEST(Trap, TheUntrappedReportStandsBetweenTwoEmptyRows) {
  TrapRig t;
  t.rig.screen().move_cursor(15, 1);
  t.fail(FailureCode::DeviceTimeout, Label::Listing);
  EXPECT_EQ(t.rig.row(15), "");
  EXPECT_EQ(t.rig.row(16), "Device Timeout in line 6000");
  // The cursor rests at the start of row 17, which is the empty row after the report.
  EXPECT_EQ(t.rig.screen().cursor_row(), 17);
  EXPECT_EQ(t.rig.screen().cursor_column(), 1);
}

TEST(Trap, AnUnknownCodeIsAnUnprintableError) {
  TrapRig t;
  t.fail(static_cast<FailureCode>(99), Label::Listing);
  EXPECT_EQ(t.rig.row(11), "Unprintable error in line 6000");
}

struct CloseFault {
  Handler in_force;
  // The line number is that of the handler, 1260 or 7190, and not that of the step that failed
  // first.
  const char* report;
};

// The counterpart of the table's fallback: a reason given with the failure replaces the text of
// its code in the account.
TEST(Trap, TheFailuresOwnReasonIsTheAccountsWhy) {
  TrapRig t;
  t.trap.make_in_force(Handler::Move);
  const shell::Account account =
      t.fail(FailureCode::DiskFull, Label::MoveWriteBack, "KORVENT.DIR: No space left on device");
  EXPECT_EQ(account.why, "KORVENT.DIR: No space left on device");
  EXPECT_EQ(account.point, Label::MoveWriteBack);
}

class FailureWhileTheHandlerCloses : public testing::TestWithParam<CloseFault> {};

TEST_P(FailureWhileTheHandlerCloses, IsReportedWithTheHandlersLabel) {
  TrapRig t;
  t.trap.make_in_force(GetParam().in_force);
  t.directory.open(directory::Access::ReadOnly);
  // Armed before the first failure is raised, because the close happens inside `fail`, while the
  // handler runs.
  t.disk.fail_at(DiskStep::Close, 1, FailureCode::DiskNotReady, "KORVENT.DIR: No such device");

  const shell::Account account =
      t.fail(FailureCode::DiskMediaError, Label::MoveLoading, "KORVENT.DIR: Input/output error");

  EXPECT_EQ(t.rig.row(11), GetParam().report);
  // The handler never reached its resume, so the first failure is still pending; a handler that
  // finishes clears this.
  EXPECT_TRUE(t.trap.pending());
  // The first failure is the one the account tells; the second follows it.
  EXPECT_EQ(account.point, Label::MoveLoading);
  EXPECT_EQ(account.why,
            "KORVENT.DIR: Input/output error; closing KORVENT.DIR failed too: KORVENT.DIR: No "
            "such device");
}

INSTANTIATE_TEST_SUITE_P(Handlers, FailureWhileTheHandlerCloses,
                         testing::Values(CloseFault{Handler::Move, "Disk not Ready in line 1260"},
                                         CloseFault{Handler::Sort, "Disk not Ready in line 7190"}),
                         [](const testing::TestParamInfo<CloseFault>& param_info) {
                           // The handler alone is enough for a unique name, as each one stands in
                           // a single row.
                           return std::string(handler_name(param_info.param.in_force));
                         });

TEST(Trap, TheHandlerResumesAtItsProgramEnd) {
  TrapRig t;
  t.trap.make_in_force(Handler::Sort);
  t.fail(FailureCode::DiskFull, Label::SortPassAndWriteBack);
  EXPECT_FALSE(t.trap.pending());
  // Resuming moves the step to the handler's end but leaves the failure point as it was, so it can
  // still be asked for afterwards.
  EXPECT_EQ(t.trap.failure_point(), Label::SortPassAndWriteBack);
  EXPECT_EQ(t.trap.step(), Label::SortHandlerEnd);
}

}  // namespace
