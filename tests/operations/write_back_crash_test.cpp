// The operations' own write-back, which nothing can tear: the program's move (the write-back of
// its exchanges) and its sort, on the in-memory disk, stopped dead after every single disk call
// or meeting a disk that fails from some call on; after the next start the directory is the one
// loaded or the one written, never a mix. Then the order of the writing's steps, the failures of
// its journal and sync steps, and an instance that finds the journal another one left behind.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "directory/directory_file.h"
#include "directory/entry_table.h"
#include "directory/journal.h"
#include "directory/record.h"
#include "operations/rebase.h"
#include "operations/work.h"
#include "support/case_names.h"
#include "support/fake_disk.h"
#include "support/same_directory.h"
#include "support/write_back_rig.h"
#include "trap/failure.h"
#include "trap/trap.h"

using testing_support::same_directory;

namespace operations_test {
namespace {

using directory::FileState;
using directory::kDirectorySize;
using directory::kEntryCount;
using directory::kRecordCount;
using directory::kRecordSize;
using directory::Recovery;
using testing_support::Crash;
using testing_support::DiskStep;
using testing_support::FakeDisk;
using testing_support::kJournal;
using testing_support::next_start;
using testing_support::varied_directory;
using trap::FailureCode;

enum class Operation { Move, Sort };

constexpr Operation kOperations[] = {Operation::Move, Operation::Sort};

const char* operation_words(Operation operation) {
  return operation == Operation::Move ? "move" : "sort";
}

// The work run without a screen: it has nothing to show, and the varied directory has its marker.
class Untold final : public operations::Telling {
 public:
  void not_initialised() override { ADD_FAILURE() << "a marked directory taken for another"; }
};

// What a run of an operation left: the code of its failure (0 for none), and what the file
// holds according to the directory file.
struct Ran {
  int code = 0;
  FileState state = FileState::AsLoaded;
};

// One run of the program's own move or sort over `disk`, as one process makes it: its own
// directory file, entry table and trap. The move exchanges entries 1 and 60, then 2 and 17. A
// failure goes on to what the operation's handler does: every open file closed. A crash goes
// through, and the process's memory with it; the file it held open is let go, as the system lets
// go of a dead process's files and locks.
Ran run_operation(FakeDisk& disk, Operation operation) {
  directory::DirectoryFile file(disk);
  directory::EntryTable entries;
  trap::Trap trap;
  operations::Exchanges exchanges;
  operations::Work work{file, entries, trap, exchanges};
  Untold telling;
  Ran ran;
  try {
    if (operation == Operation::Move) {
      operations::move_directory(work, telling, [&work] {
        operations::exchange_entries(work, 1, 60);
        operations::exchange_entries(work, 2, 17);
      });
    } else {
      operations::sort_entries(work, telling);
    }
  } catch (const trap::Failure& failure) {
    ran.code = failure.code();
    try {
      file.close();
    } catch (const trap::Failure&) {
      // the handler's own failure: the program ends all the same
    }
  }
  ran.state = file.state();
  return ran;
}

// The operation on a sound disk: what it writes, and how many disk calls it makes on the way.
struct SoundRun {
  std::string written;
  int calls;
};

SoundRun sound_run(Operation operation, const std::string& before) {
  FakeDisk disk;
  disk.contents = before;
  EXPECT_EQ(run_operation(disk, operation).code, 0);
  return {*disk.contents, disk.calls()};
}

std::string written_by(Operation operation, const std::string& before) {
  return sound_run(operation, before).written;
}

// Old or new, and which.
enum class Outcome { Old, New, Torn };
void PrintTo(Outcome outcome, std::ostream* out) {
  testing_support::print_enum(
      out, "Outcome", outcome,
      {{Outcome::Old, "Old"}, {Outcome::New, "New"}, {Outcome::Torn, "Torn"}});
}

Outcome outcome_of(const std::string& after, const std::string& old, const std::string& updated) {
  if (after == old) return Outcome::Old;
  if (after == updated) return Outcome::New;
  return Outcome::Torn;
}

struct Tally {
  int old = 0, updated = 0, torn = 0;
  void add(Outcome o) { ++(o == Outcome::Old ? old : o == Outcome::New ? updated : torn); }
};

// The sizes that matter: a short file (the write-back makes it longer), a whole one, a longer
// one whose tail is never touched.
struct FileSize {
  const char* words;
  std::size_t bytes;
};
constexpr FileSize kSizes[] = {
    {"short file", kRecordSize * 7 + 40},
    {"whole file", kDirectorySize},
    {"longer file", kDirectorySize + 300},
};

struct CrashCase {
  std::string what;
  Operation operation;
  std::size_t size;
  bool torn;       // the write under way when the process stops reaches the disk in part
  bool power_cut;  // and then the power goes: only what was synced is left
};

void PrintTo(const CrashCase& c, std::ostream* out) {
  *out << c.what;
}

std::vector<CrashCase> crash_cases() {
  std::vector<CrashCase> cases;
  for (const Operation operation : kOperations) {
    for (const FileSize& size : kSizes) {
      for (const bool torn : {false, true}) {
        for (const bool power_cut : {false, true}) {
          cases.push_back({std::string(operation_words(operation)) + " " + size.words +
                               (torn ? " write torn" : " stopped") +
                               (power_cut ? " then power cut" : ""),
                           operation, size.bytes, torn, power_cut});
        }
      }
    }
  }
  return cases;
}

// The operation stopped dead after each of its disk calls in turn, every one of them, on a disk
// that may tear the write under way and lose its power then.
class WriteBackCrash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(WriteBackCrash, NextStartFindsTheOldOrTheNew) {
  const CrashCase& c = GetParam();
  const std::string old = varied_directory(c.size);
  const auto [updated, calls] = sound_run(c.operation, old);
  ASSERT_NE(updated, old);
  Tally tally;
  for (int crash = 1; crash <= calls; ++crash) {
    SCOPED_TRACE(testing::Message() << "crash at call " << crash);
    FakeDisk disk;
    disk.contents = old;
    disk.crash_at(crash, c.torn);
    EXPECT_THROW(run_operation(disk, c.operation), Crash);
    if (c.power_cut) disk.power_cut();
    disk.heal();
    next_start(disk);
    EXPECT_TRUE(disk.journals.empty());
    const Outcome o = outcome_of(*disk.contents, old, updated);
    EXPECT_NE(o, Outcome::Torn);
    tally.add(o);
  }
  // Both ends are reached: early crashes keep the old directory, the last ones the new.
  EXPECT_GT(tally.old, 0);
  EXPECT_GT(tally.updated, 0);
  RecordProperty("crash_points", calls);
  RecordProperty("old", tally.old);
  RecordProperty("new", tally.updated);
}

INSTANTIATE_TEST_SUITE_P(EveryCall, WriteBackCrash, ::testing::ValuesIn(crash_cases()),
                         testing_support::NamedBy<&CrashCase::what>{});

struct FaultCase {
  std::string what;
  Operation operation;
  std::size_t size;
  FailureCode code;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.what;
}

std::vector<FaultCase> fault_cases() {
  std::vector<FaultCase> cases;
  for (const Operation operation : kOperations) {
    for (const FileSize& size : kSizes) {
      for (const FailureCode code : {FailureCode::DiskMediaError, FailureCode::DiskFull}) {
        cases.push_back({std::string(operation_words(operation)) + " " + size.words +
                             (code == FailureCode::DiskFull ? " disk full" : " media error"),
                         operation, size.bytes, code});
      }
    }
  }
  return cases;
}

// A disk that fails from each of the operation's calls on, every one of them: the failure goes
// to the handler, and the next start meets the disk still failing, then working again.
class WriteBackFaultFrom : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WriteBackFaultFrom, NextStartFindsTheOldOrTheNew) {
  const FaultCase& c = GetParam();
  const std::string old = varied_directory(c.size);
  const auto [updated, calls] = sound_run(c.operation, old);
  ASSERT_NE(updated, old);
  for (int from = 1; from <= calls; ++from) {
    SCOPED_TRACE(testing::Message() << "failing from call " << from);
    FakeDisk disk;
    disk.contents = old;
    disk.fail_every_call_from(from, c.code);
    const Ran ran = run_operation(disk, c.operation);
    EXPECT_EQ(ran.code, static_cast<int>(c.code));
    // What the file holds when the program ends is what its state says.
    switch (ran.state) {
      case FileState::AsLoaded:
        EXPECT_TRUE(same_directory(disk.contents, old));
        break;
      case FileState::Written:
        EXPECT_TRUE(same_directory(disk.contents, updated));
        break;
      case FileState::PutBackAtStart:
        EXPECT_EQ(disk.journals.count(kJournal), 1u);
        break;
      case FileState::Unknown:
        // A failed write reached a part the program cannot know: the journal settles it.
        EXPECT_EQ(disk.journals.count(kJournal), 1u);
        break;
      case FileState::OtherProgramsVersion:
        ADD_FAILURE() << "a failing disk taken for another program's change";
        break;
      case FileState::Removed:
        ADD_FAILURE() << "an existing directory taken away";
        break;
      case FileState::KeptOut:
        ADD_FAILURE() << "a failing disk taken for another instance's lock";
        break;
      case FileState::WrittenNotSynced:
        EXPECT_TRUE(same_directory(disk.contents, updated));
        EXPECT_EQ(disk.journals.count(kJournal), 1u);
        break;
    }
    // A start while the disk still fails puts nothing back and keeps both files.
    const std::optional<std::string> journal =
        disk.journals.count(kJournal) ? std::optional(disk.journals[kJournal]) : std::nullopt;
    const std::string left = *disk.contents;
    if (journal) {
      EXPECT_THROW(next_start(disk), trap::Failure);
      EXPECT_TRUE(same_directory(disk.contents, left));
      EXPECT_EQ(disk.journals[kJournal], *journal);
    }
    disk.heal();
    next_start(disk);
    EXPECT_TRUE(disk.journals.empty());
    const Outcome o = outcome_of(*disk.contents, old, updated);
    EXPECT_NE(o, Outcome::Torn);
    if (ran.state == FileState::PutBackAtStart) {
      EXPECT_EQ(o, Outcome::Old);
    }
  }
  RecordProperty("fault_points", calls);
}

INSTANTIATE_TEST_SUITE_P(EveryCall, WriteBackFaultFrom, ::testing::ValuesIn(fault_cases()),
                         testing_support::NamedBy<&FaultCase::what>{});

// Every write failing: what the records' failed write reached is not known, and the account says
// so. Every sync failing: the undo is in the file, not on the disk. Either way the journal stays
// and puts the directory back at the next start.
TEST(WriteBackFaults, UndoThatCannotFinishLeavesTheJournalToPutTheDirectoryBack) {
  for (const Operation operation : kOperations) {
    for (const FileSize& size : kSizes) {
      for (const DiskStep step : {DiskStep::Write, DiskStep::Flush}) {
        SCOPED_TRACE(testing::Message()
                     << operation_words(operation) << ", " << size.words << ", every "
                     << (step == DiskStep::Write ? "write" : "sync") << " failing");
        const std::string old = varied_directory(size.bytes);
        FakeDisk disk;
        disk.contents = old;
        disk.fail_from(step, 1, FailureCode::DiskMediaError);
        const Ran ran = run_operation(disk, operation);
        EXPECT_EQ(ran.code, 72);
        EXPECT_EQ(ran.state,
                  step == DiskStep::Write ? FileState::Unknown : FileState::PutBackAtStart);
        ASSERT_EQ(disk.journals.count(kJournal), 1u);
        disk.heal();
        EXPECT_EQ(next_start(disk), Recovery::PlayedBack);
        EXPECT_TRUE(same_directory(disk.contents, old));
        EXPECT_TRUE(disk.journals.empty());
      }
    }
  }
}

TEST(WriteBackFaults, UndoneWriteBackRestoresBytesAndLengthAndRemovesTheJournal) {
  for (const Operation operation : kOperations) {
    for (const FileSize& size : kSizes) {
      SCOPED_TRACE(testing::Message() << operation_words(operation) << ", " << size.words);
      const std::string old = varied_directory(size.bytes);
      FakeDisk disk;
      disk.contents = old;
      disk.fail_at(DiskStep::Write, 1, FailureCode::DiskMediaError);
      const Ran ran = run_operation(disk, operation);
      EXPECT_EQ(ran.code, 72);
      EXPECT_EQ(ran.state, FileState::AsLoaded);
      EXPECT_TRUE(same_directory(disk.contents, old));
      EXPECT_TRUE(disk.journals.empty());
      EXPECT_EQ(disk.count(DiskStep::Write), 2) << "the records, then the loaded ones back";
    }
  }
}

// What stands under the journal's name when the program ends.
enum class Left { None, Empty, Whole };
void PrintTo(Left left, std::ostream* out) {
  testing_support::print_enum(
      out, "Left", left, {{Left::None, "None"}, {Left::Empty, "Empty"}, {Left::Whole, "Whole"}});
}

TEST(WriteBackFaults, JournalAndSyncStepsAreFailuresOfTheWriting) {
  // What the file holds when the program ends.
  enum class Holds { Old, New, Mix };
  struct Case {
    const char* what;
    std::function<void(FakeDisk&)> faults;
    int code;  // the failure that goes on, 0 for none
    FileState state;
    Left journal_left;
    Holds holds;
  };
  const auto first = [](DiskStep step) {
    return [step](FakeDisk& d) { d.fail_at(step, 1, FailureCode::DiskMediaError); };
  };
  const Case cases[] = {
      {"journal cannot be written", first(DiskStep::FileWrite), 72, FileState::AsLoaded, Left::None,
       Holds::Old},
      {"data cannot be synced: undone", first(DiskStep::Flush), 72, FileState::AsLoaded, Left::None,
       Holds::Old},
      {"journal cannot be removed: emptied in place", first(DiskStep::FileRemove), 0,
       FileState::Written, Left::Empty, Holds::New},
      {"the records' write fails part-way: undone",
       [](FakeDisk& d) { d.fail_part_way(DiskStep::Write, 1, FailureCode::DiskMediaError, 0.5); },
       72, FileState::AsLoaded, Left::None, Holds::Old},
      // A failed write reached a part the program cannot know: the account claims no more.
      {"data cannot be synced, the undo's write fails part-way",
       [](FakeDisk& d) {
         d.fail_at(DiskStep::Flush, 1, FailureCode::DiskMediaError);
         d.fail_part_way(DiskStep::Write, 2, FailureCode::DiskMediaError, 0.4);
       },
       72, FileState::Unknown, Left::Whole, Holds::Mix},
      {"data cannot be synced, the undo's write fails before any byte",
       [](FakeDisk& d) {
         d.fail_at(DiskStep::Flush, 1, FailureCode::DiskMediaError);
         d.fail_part_way(DiskStep::Write, 2, FailureCode::DiskMediaError, 0);
       },
       72, FileState::Unknown, Left::Whole, Holds::New},
      {"the records' write and the undo's both fail part-way",
       [](FakeDisk& d) {
         d.fail_part_way(DiskStep::Write, 1, FailureCode::DiskMediaError, 0.7);
         d.fail_part_way(DiskStep::Write, 2, FailureCode::DiskMediaError, 0.2);
       },
       72, FileState::Unknown, Left::Whole, Holds::Mix},
  };
  const std::string old = varied_directory(kDirectorySize);
  const std::string updated = written_by(Operation::Move, old);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    disk.contents = old;
    c.faults(disk);
    const Ran ran = run_operation(disk, Operation::Move);
    EXPECT_EQ(ran.code, c.code);
    EXPECT_EQ(ran.state, c.state);
    const Left left = !disk.journals.count(kJournal)    ? Left::None
                      : disk.journals[kJournal].empty() ? Left::Empty
                                                        : Left::Whole;
    EXPECT_EQ(left, c.journal_left);
    const Outcome holds = outcome_of(*disk.contents, old, updated);
    EXPECT_EQ(holds, c.holds == Holds::Old   ? Outcome::Old
                     : c.holds == Holds::New ? Outcome::New
                                             : Outcome::Torn);
    disk.heal();
    next_start(disk);
    EXPECT_NE(outcome_of(*disk.contents, old, updated), Outcome::Torn);
    EXPECT_TRUE(same_directory(disk.contents, (c.holds == Holds::New ? updated : old)));
    EXPECT_TRUE(disk.journals.empty()) << "an empty journal is taken away where it can be";
  }
  // Neither removed nor emptied: the failure goes on, and the journal, which finds every record
  // written, keeps them at the next start.
  FakeDisk disk;
  disk.contents = old;
  disk.fail_at(DiskStep::FileRemove, 1, FailureCode::DiskMediaError);
  disk.fail_at(DiskStep::FileEmpty, 1, FailureCode::DiskMediaError);
  const Ran ran = run_operation(disk, Operation::Move);
  EXPECT_EQ(ran.code, 72);
  EXPECT_EQ(ran.state, FileState::Written);
  disk.heal();
  EXPECT_EQ(next_start(disk), Recovery::Finished);
  EXPECT_TRUE(same_directory(disk.contents, updated));
  EXPECT_TRUE(disk.journals.empty());
}

// The journal's name is gone but the folder cannot be put on the disk: the write-back stands,
// and the account must not promise a put-back that no journal is left to make.
TEST(WriteBackFaults, FolderSyncFailingAfterTheJournalIsGoneLeavesTheWrittenDirectory) {
  const std::string old = varied_directory(kDirectorySize);
  const std::string written = written_by(Operation::Move, old);
  ASSERT_NE(written, old);

  FakeDisk disk;
  disk.contents = old;
  disk.fail_at(DiskStep::FolderSync, 1, FailureCode::DiskMediaError);
  const Ran ran = run_operation(disk, Operation::Move);
  EXPECT_EQ(ran.code, 72);
  EXPECT_EQ(ran.state, FileState::Written);
  EXPECT_TRUE(disk.journals.empty());
  EXPECT_TRUE(same_directory(disk.contents, written));
  disk.heal();
  next_start(disk);
  EXPECT_TRUE(same_directory(disk.contents, written));
}

TEST(WriteBackOrder, JournalIsOnTheDiskBeforeTheFirstRecordAndGoneOnlyAfterTheSync) {
  const std::string old = varied_directory(kDirectorySize);
  // Crash at the first record write: the journal must already be complete.
  int first_write_call = 0;
  {
    FakeDisk probe;
    for (int call = 1;; ++call) {
      probe = FakeDisk();
      probe.contents = old;
      probe.crash_at(call, false);
      EXPECT_THROW(run_operation(probe, Operation::Move), Crash);
      if (probe.count(DiskStep::Write) == 1) {
        first_write_call = call;
        break;
      }
      ASSERT_LT(call, 200);
    }
    ASSERT_EQ(probe.journals.count(kJournal), 1u);
    EXPECT_EQ(directory::decode_journal(probe.journals[kJournal]).form,
              directory::JournalForm::Whole);
    EXPECT_EQ(probe.count(DiskStep::FileWrite), 1);
  }
  EXPECT_GT(first_write_call, 0);
  FakeDisk disk;
  disk.contents = old;
  EXPECT_EQ(run_operation(disk, Operation::Move).code, 0);
  EXPECT_TRUE(disk.journals.empty());
  EXPECT_EQ(disk.count(DiskStep::FileWrite), 1);
  EXPECT_EQ(disk.count(DiskStep::FileRemove), 1);
  EXPECT_EQ(disk.count(DiskStep::Write), 1) << "records 5-64 in one write";
  EXPECT_EQ(disk.count(DiskStep::Read), 3)
      << "record 1, records 5-64, and the guard's records 1-64";
}

// Another instance's write-back is cut short while this one sits at the menu: this one's next
// operation finds the journal at its opening, under the lock, and works on the directory as it
// was, never on the torn one; its own journal is made beside no other.
TEST(JournalRules, AnInstanceAlreadyRunningFindsTheHotJournalAtItsNextOpening) {
  for (const Operation mine : kOperations) {
    for (const int cut_after : {1, 15, 30, 45, 60}) {
      SCOPED_TRACE(testing::Message() << "this one's " << operation_words(mine)
                                      << ", the other's sort cut after record " << cut_after);
      const std::string old = varied_directory(kDirectorySize);
      FakeDisk disk;
      disk.contents = old;
      // Cut after its last record: at the sync.
      if (cut_after == kEntryCount) {
        disk.crash_at_step(DiskStep::Flush, 1, 0);
      } else {
        disk.crash_at_step(DiskStep::Write, 1, cut_after / 60.0);
      }
      EXPECT_THROW(run_operation(disk, Operation::Sort), Crash);
      disk.heal();
      ASSERT_EQ(disk.journals.count(kJournal), 1u);
      // The listing of the instance at the menu prints the directory as it was, or, when every
      // record had been written, as the other instance wrote it: never a mix.
      const std::string whole = cut_after == 60 ? written_by(Operation::Sort, old) : old;
      {
        directory::DirectoryFile reader(disk);
        reader.open(directory::Access::ReadOnly);
        for (int r = 5; r <= kRecordCount; ++r) {
          reader.read_record(r);
          ASSERT_EQ(std::string(reader.buffer().begin(), reader.buffer().end()),
                    whole.substr(static_cast<std::size_t>(r - 1) * kRecordSize, kRecordSize));
        }
        reader.close();
      }
      EXPECT_TRUE(disk.journals.empty());
      EXPECT_EQ(run_operation(disk, mine).code, 0);
      EXPECT_TRUE(same_directory(disk.contents, written_by(mine, whole)));
      EXPECT_TRUE(disk.journals.empty());
    }
  }
}

}  // namespace
}  // namespace operations_test
