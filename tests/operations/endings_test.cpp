// How the move and the sort leave off: a failure at every disk step escapes with the step under
// way and the operation's handler in force, and the not-initialised ending both share.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "operations/directory_bytes.h"
#include "operations/operation_rig.h"
#include "operations/operations.h"
#include "support/failure_of.h"
#include "trap/failure.h"

namespace operations_test {
namespace {

using testing_support::DiskStep;
using testing_support::failure_of;
using trap::Label;

enum class Operation { Move, Sort };

// Runs the operation through its questions: the move ends its exchanges at once, the sort is
// confirmed.
void run(OperationRig& rig, Operation operation) {
  if (operation == Operation::Move) {
    rig.type("\r");
    operations::move_entries(rig.context);
  } else {
    rig.type("Y\r");
    operations::sort_directory(rig.context);
  }
}

trap::Handler handler_of(Operation operation) {
  return operation == Operation::Move ? trap::Handler::Move : trap::Handler::Sort;
}

struct FailureCase {
  Operation operation;
  DiskStep step;
  int nth;
  Label failure_point;
};

// The move meets a drive that is not ready, the sort a full disk.
trap::FailureCode code_for(Operation operation) {
  return operation == Operation::Move ? trap::FailureCode::DiskNotReady
                                      : trap::FailureCode::DiskFull;
}

class Failures : public ::testing::TestWithParam<FailureCase> {};

// The failure escapes to the shell with the trap at the step that failed.
TEST_P(Failures, EscapeWithTheStepUnderWay) {
  const FailureCase& c = GetParam();
  OperationRig rig;
  // Entry 1 is a blank entry, entry 2 an ordinary one.
  rig.disk.contents = directory_of_names({"-----", "Bo"});
  rig.disk.fail_at(c.step, c.nth, code_for(c.operation));

  EXPECT_EQ(failure_of([&] { run(rig, c.operation); }), static_cast<int>(code_for(c.operation)));
  EXPECT_EQ(rig.trap.step(), c.failure_point);
  EXPECT_EQ(rig.trap.in_force(), handler_of(c.operation));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Failures,
    ::testing::Values(
        FailureCase{Operation::Move, DiskStep::Open, 1, Label::MoveOpening},
        FailureCase{Operation::Move, DiskStep::Read, 1, Label::MoveOpening},
        FailureCase{Operation::Move, DiskStep::Read, 2, Label::MoveLoading},
        // The records go to the file together, at the step of entry 60, here a blank entry.
        FailureCase{Operation::Move, DiskStep::Write, 1, Label::MoveBlankTemplate},
        FailureCase{Operation::Move, DiskStep::Close, 1, Label::MoveWriteBack},
        FailureCase{Operation::Sort, DiskStep::Open, 1, Label::SortOpening},
        FailureCase{Operation::Sort, DiskStep::Read, 1, Label::SortOpening},
        FailureCase{Operation::Sort, DiskStep::Read, 2, Label::SortCollecting},
        FailureCase{Operation::Sort, DiskStep::Write, 1, Label::SortPassAndWriteBack},
        FailureCase{Operation::Sort, DiskStep::Close, 1, Label::SortPassAndWriteBack}));

// Both open for writing, before any question of their own: a file that cannot be written
// fails their opening step.
TEST(Openings, TheMoveAndTheSortOpenForWritingTheListingForReading) {
  for (Operation operation : {Operation::Move, Operation::Sort}) {
    OperationRig rig;
    rig.disk.contents = directory_of_names({"Bo"});
    rig.disk.write_protected = true;
    EXPECT_EQ(failure_of([&] { run(rig, operation); }), 70);
    EXPECT_EQ(rig.trap.step(),
              operation == Operation::Move ? Label::MoveOpening : Label::SortOpening);
    EXPECT_EQ(rig.disk.accesses, std::vector<directory::Access>{directory::Access::ReadWrite});
  }
  OperationRig rig;
  rig.disk.contents = directory_of_names({"Bo"});
  rig.disk.write_protected = true;
  operations::print_directory(rig.context);
  EXPECT_EQ(rig.disk.accesses, std::vector<directory::Access>{directory::Access::ReadOnly});
  EXPECT_FALSE(rig.printer.bytes.empty());
}

struct UninitialisedCase {
  Operation operation;
  bool file_there;  // a whole file whose marker is spoilt, else no file at all
};

class NotInitialised : public ::testing::TestWithParam<UninitialisedCase> {};

// The bell, the message where the cursor stands, the file closed, the program end; a file the
// opening had to make goes again, and a file that was there stays as it was.
TEST_P(NotInitialised, EndsTheProgramWithoutWritingAndLeavesTheFolderAsFound) {
  const UninitialisedCase& c = GetParam();
  OperationRig rig;
  std::optional<std::string> original;
  if (c.file_there) {
    original = directory_of_names({"Bo", "Al"});
    original->replace(0, 10, "iNITIALIII");
  }
  rig.disk.contents = original;

  std::string failure;
  try {
    run(rig, c.operation);
    ADD_FAILURE() << "the program did not end";
  } catch (const trap::ProgramEnd& end) {
    failure = end.failure;
  }

  EXPECT_EQ(rig.disk.contents, original);
  EXPECT_EQ(rig.disk.count(DiskStep::Write), 0);
  EXPECT_EQ(rig.disk.open_files, 0);
  EXPECT_EQ(rig.directory.state(),
            c.file_there ? directory::FileState::AsLoaded : directory::FileState::Removed);
  EXPECT_EQ(failure, c.file_there ? "KORVENT.DIR holds no dialing directory (its first record "
                                    "lacks the marker \"INITIALIII\")"
                                  : "there was no KORVENT.DIR in this folder");
  EXPECT_EQ(rig.trap.in_force(), handler_of(c.operation));
  EXPECT_EQ(rig.trap.step(),
            c.operation == Operation::Move ? Label::MoveNotInitialised : Label::SortNotInitialised);
  EXPECT_EQ(rig.bells(), 1);
  if (c.operation == Operation::Move) {
    EXPECT_TRUE(rig.keys.waits.empty()) << "no grid before the marker is checked";
    EXPECT_EQ(rig.row(1), "KORVENT.DIR not initialized.");
  } else {
    EXPECT_EQ(rig.row(5), "Sorting KORVENT.DIRKORVENT.DIR not initialized.");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NotInitialised,
                         ::testing::Values(UninitialisedCase{Operation::Move, true},
                                           UninitialisedCase{Operation::Move, false},
                                           UninitialisedCase{Operation::Sort, true},
                                           UninitialisedCase{Operation::Sort, false}));

}  // namespace
}  // namespace operations_test
