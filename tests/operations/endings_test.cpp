// How the move and the sort leave off: a failure at every disk step escapes with the step under
// way and the operation's handler in force, and the not-initialised ending both share.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "operations/directory_bytes.h"
#include "operations/operation_rig.h"
#include "operations/operations.h"
#include "support/case_names.h"
#include "support/failure_of.h"
#include "support/same_directory.h"
#include "trap/failure.h"

using testing_support::same_directory;

namespace operations_test {
namespace {

using testing_support::DiskStep;
using testing_support::failure_of;
using trap::Label;

enum class Operation { Move, Sort };

const char* operation_name(Operation operation) {
  return operation == Operation::Move ? "Move" : "Sort";
}

const char* step_name(DiskStep step) {
  switch (step) {
    case DiskStep::Open:
      return "Open";
    case DiskStep::Read:
      return "Read";
    case DiskStep::Write:
      return "Write";
    case DiskStep::Close:
      return "Close";
    default:
      return "OtherStep";
  }
}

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
        // The sixty records go to the file in one write-back, in the operation's own step.
        FailureCase{Operation::Move, DiskStep::Write, 1, Label::MoveWriteBack},
        FailureCase{Operation::Move, DiskStep::Close, 1, Label::MoveWriteBack},
        FailureCase{Operation::Sort, DiskStep::Open, 1, Label::SortOpening},
        FailureCase{Operation::Sort, DiskStep::Read, 1, Label::SortOpening},
        FailureCase{Operation::Sort, DiskStep::Read, 2, Label::SortCollecting},
        FailureCase{Operation::Sort, DiskStep::Write, 1, Label::SortPassAndWriteBack},
        FailureCase{Operation::Sort, DiskStep::Close, 1, Label::SortPassAndWriteBack}),
    [](const ::testing::TestParamInfo<FailureCase>& param_info) {
      return std::string(operation_name(param_info.param.operation)) +
             step_name(param_info.param.step) + std::to_string(param_info.param.nth);
    });

// The sixty records go to the file in one write-back, in the operation's own step, whatever the
// last entry holds.
TEST(WriteBackFailures, MeetTheOperationsOwnStepWhateverEntrySixtyHolds) {
  for (const bool sixtieth_blank : {true, false}) {
    for (Operation operation : {Operation::Move, Operation::Sort}) {
      SCOPED_TRACE(std::string(operation_name(operation)) + (sixtieth_blank ? " blank" : ""));
      std::vector<std::string> names(directory::kEntryCount, "Zed");
      names[0] = "-----";
      if (sixtieth_blank) names.back() = "-----";
      OperationRig rig;
      rig.disk.contents = directory_of_names(names);
      rig.disk.fail_at(DiskStep::Write, 1, code_for(operation));
      EXPECT_EQ(failure_of([&] { run(rig, operation); }), static_cast<int>(code_for(operation)));
      EXPECT_EQ(rig.trap.step(),
                operation == Operation::Move ? Label::MoveWriteBack : Label::SortPassAndWriteBack);
    }
  }
}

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

// The operation, and whether a whole file whose marker is spoilt is there (else no file at all).
using UninitialisedCase = std::tuple<Operation, bool>;

class NotInitialised : public ::testing::TestWithParam<UninitialisedCase> {};

std::string uninitialised_name(const ::testing::TestParamInfo<UninitialisedCase>& param_info) {
  const auto [operation, file_there] = param_info.param;
  return std::string(operation_name(operation)) + (file_there ? "OfASpoiltFile" : "WithoutAFile");
}

// The bell, the message where the cursor stands, the file closed, the program end; a file the
// opening had to make goes again, and a file that was there stays as it was.
TEST_P(NotInitialised, EndsTheProgramWithoutWritingAndLeavesTheFolderAsFound) {
  const auto [operation, file_there] = GetParam();
  OperationRig rig;
  std::optional<std::string> original;
  if (file_there) {
    original = directory_of_names({"Bo", "Al"});
    original->replace(0, 10, "iNITIALIII");
  }
  rig.disk.contents = original;

  std::string failure;
  try {
    run(rig, operation);
    ADD_FAILURE() << "the program did not end";
  } catch (const trap::ProgramEnd& end) {
    failure = end.failure;
  }

  EXPECT_TRUE(same_directory(rig.disk.contents, original));
  EXPECT_EQ(rig.disk.count(DiskStep::Write), 0);
  EXPECT_EQ(rig.disk.open_files, 0);
  EXPECT_EQ(rig.directory.state(),
            file_there ? directory::FileState::AsLoaded : directory::FileState::Removed);
  EXPECT_EQ(failure, file_there ? "KORVENT.DIR holds no dialing directory (its first record "
                                  "lacks the marker \"INITIALIII\")"
                                : "there was no KORVENT.DIR in this folder");
  EXPECT_EQ(rig.trap.in_force(), handler_of(operation));
  EXPECT_EQ(rig.trap.step(),
            operation == Operation::Move ? Label::MoveNotInitialised : Label::SortNotInitialised);
  EXPECT_EQ(rig.bells(), 1);
  if (operation == Operation::Move) {
    EXPECT_TRUE(rig.keys.waits.empty()) << "no grid before the marker is checked";
    EXPECT_EQ(rig.row(1), "KORVENT.DIR not initialized.");
  } else {
    EXPECT_EQ(rig.row(5), "Sorting KORVENT.DIRKORVENT.DIR not initialized.");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NotInitialised,
                         ::testing::Combine(::testing::Values(Operation::Move, Operation::Sort),
                                            ::testing::Bool()),
                         uninitialised_name);

}  // namespace
}  // namespace operations_test
