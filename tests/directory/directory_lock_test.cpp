// The directory's locks as the file steps take them: a writer's intent from its opening, readers
// beside it, the write-back alone and briefly, the waits each is given, the process named in the
// failure, a journal settled only with nobody else there, and a file system without locks, where
// the file is used unlocked and no journal is ever settled.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "directory/directory_file.h"
#include "directory/journal.h"
#include "support/entry_records.h"
#include "support/fake_disk.h"
#include "support/write_back_rig.h"
#include "trap/failure.h"

namespace directory {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing_support::Crash;
using testing_support::DiskStep;
using testing_support::FakeDisk;
using testing_support::kJournal;
using testing_support::next_start;
using testing_support::reason_of;
using testing_support::varied_directory;

const std::string kInUse = "70 KORVENT.DIR: in use by another korvent-reorg";

// A move's work up to its write-back: opened for writing, loaded, entries 1 and 60 exchanged.
struct Loaded {
  explicit Loaded(FakeDisk& disk) : file(disk) {
    file.open(Access::ReadWrite);
    file.load_all_entries(entries);
    entries.exchange(1, 60);
  }
  void write_back() {
    file.write_back(testing_support::slot_records(file, entries));
    file.close();
  }
  DirectoryFile file;
  EntryTable entries;
};

// A listing's opening, read and closing.
std::string read_through(FakeDisk& disk, LockPatience patience = {}) {
  DirectoryFile reader(disk);
  reader.set_lock_patience(patience);
  return reason_of([&] {
    reader.open(Access::ReadOnly);
    reader.read_record(5);
    reader.close();
  });
}

TEST(DirectoryLock, AWriterKeepsOtherWritersOutWhileReadersReadBesideIt) {
  FakeDisk disk;
  disk.contents = varied_directory(kDirectorySize);
  const std::string old = *disk.contents;
  {
    Loaded writer(disk);
    DirectoryFile second(disk);
    EXPECT_EQ(reason_of([&] { second.open(Access::ReadWrite); }), kInUse);
    EXPECT_FALSE(second.is_open());
    EXPECT_EQ(read_through(disk), "none") << "a listing while the grid is shown";
    DirectoryFile reader(disk);
    reader.open(Access::ReadIfPresent);  // an export, still reading
    EXPECT_EQ(disk.holding(LockLevel::Shared), 1);
    reader.close();
    writer.write_back();
  }
  EXPECT_NE(*disk.contents, old);
  EXPECT_EQ(disk.holding(LockLevel::Intent) + disk.holding(LockLevel::Exclusive), 0);
  Loaded next(disk);  // the intent went with the close
  next.file.close();
}

// The write-back takes the file alone with the patience of a brief hold; a reader that goes
// within it is waited for, one that stays makes the write-back write nothing.
TEST(DirectoryLock, TheWriteBackWaitsBrieflyForReadersAndWritesNothingBesideOneThatStays) {
  const struct {
    const char* what;
    milliseconds reader_goes_after;
    bool written;
  } cases[] = {
      {"a reader that finishes", milliseconds(300), true},
      {"a reader that stays", seconds(30), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    disk.contents = varied_directory(kDirectorySize);
    const std::string old = *disk.contents;
    Loaded writer(disk);
    disk.other_lock = LockLevel::Shared;
    disk.other_pid = 4242;
    disk.other_lets_go_after = c.reader_goes_after;
    const std::string reason = reason_of([&] { writer.write_back(); });
    ASSERT_EQ(disk.locks_asked.back().level, LockLevel::Exclusive);
    EXPECT_EQ(disk.locks_asked.back().patience, kBriefHold);
    if (c.written) {
      EXPECT_EQ(reason, "none");
      EXPECT_EQ(writer.file.state(), FileState::Written);
      EXPECT_NE(*disk.contents, old);
    } else {
      EXPECT_EQ(reason, kInUse + ", process 4242");
      EXPECT_EQ(writer.file.state(), FileState::KeptOut);
      EXPECT_EQ(*disk.contents, old);
      EXPECT_TRUE(disk.journals.empty());
      EXPECT_EQ(disk.count(DiskStep::Write), 0);
      writer.file.close();
    }
    EXPECT_EQ(disk.open_files, 0);
  }
}

// A reader waits at least the brief hold for a write-back, and as long as --wait asks beyond it;
// a writer waits for another writer's intent only as long as --wait asks, by default not at all.
TEST(DirectoryLock, EachOpeningWaitsForTheLockInItsWayAsLongAsItIsGiven) {
  const struct {
    const char* what;
    Access access;
    LockLevel other;
    milliseconds wait;
    milliseconds other_goes_after;
    bool opened;
    milliseconds patience;
  } cases[] = {
      {"a reader meets a write-back", Access::ReadOnly, LockLevel::Exclusive, milliseconds(0),
       milliseconds(500), true, kBriefHold},
      {"a reader meets a long one", Access::ReadIfPresent, LockLevel::Exclusive, milliseconds(0),
       seconds(5), false, kBriefHold},
      {"a reader given longer", Access::ReadOnly, LockLevel::Exclusive, seconds(10), seconds(5),
       true, seconds(10)},
      {"a reader beside a writer's intent", Access::ReadOnly, LockLevel::Intent, milliseconds(0),
       seconds(30), true, kBriefHold},
      {"a writer meets another's intent", Access::ReadWrite, LockLevel::Intent, milliseconds(0),
       milliseconds(1), false, milliseconds(0)},
      {"a writer told to wait", Access::ReadWrite, LockLevel::Intent, seconds(10), seconds(3), true,
       seconds(10)},
      {"a writer told to wait too little", Access::ReadWrite, LockLevel::Intent, seconds(1),
       seconds(3), false, seconds(1)},
      {"a writer beside a reader", Access::ReadWrite, LockLevel::Shared, milliseconds(0),
       seconds(30), true, milliseconds(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    disk.contents = varied_directory(kDirectorySize);
    disk.other_lock = c.other;
    disk.other_pid = 77;
    disk.other_lets_go_after = c.other_goes_after;
    DirectoryFile file(disk);
    file.set_lock_patience({c.wait});
    EXPECT_EQ(reason_of([&] { file.open(c.access); }), c.opened ? "none" : kInUse + ", process 77");
    EXPECT_EQ(file.is_open(), c.opened);
    ASSERT_FALSE(disk.locks_asked.empty());
    EXPECT_EQ(disk.locks_asked.front().patience, c.patience);
    file.close();
  }
}

TEST(DirectoryLock, AHolderThatCannotBeToldIsNotNamed) {
  FakeDisk disk;
  disk.contents = varied_directory(kDirectorySize);
  disk.other_lock = LockLevel::Intent;
  DirectoryFile file(disk);
  EXPECT_EQ(reason_of([&] { file.open(Access::ReadWrite); }), kInUse);
}

// A write-back cut short half-way: its journal, and the torn file it left.
struct Torn {
  std::string old;
  std::string torn;
  std::string journal;
};
Torn torn_write_back() {
  FakeDisk disk;
  disk.contents = varied_directory(kDirectorySize);
  Torn t{*disk.contents, "", ""};
  disk.crash_at_step(DiskStep::Write, 1, 0.5);
  Loaded writer(disk);
  EXPECT_THROW(writer.write_back(), Crash);
  t.torn = *disk.contents;
  t.journal = disk.journals.at(kJournal);
  return t;
}

// The journal is judged again and played back only with the file taken alone; a reader that
// finds one lets go of its shared lock first, so a writer waiting for it is not held up.
TEST(DirectoryLock, AHotJournalIsPlayedBackOnlyWithTheFileTakenAlone) {
  const Torn t = torn_write_back();
  for (const Access access : {Access::ReadOnly, Access::ReadWrite}) {
    SCOPED_TRACE(access == Access::ReadOnly ? "by a reader" : "by a writer");
    FakeDisk disk;
    disk.contents = t.torn;
    disk.journals[kJournal] = t.journal;
    int exclusive_at_playback = -1;
    disk.before_step = [&](DiskStep step) {
      if (step == DiskStep::Write) exclusive_at_playback = disk.holding(LockLevel::Exclusive);
    };
    DirectoryFile file(disk);
    file.open(access);
    EXPECT_EQ(exclusive_at_playback, 1);
    EXPECT_EQ(*disk.contents, t.old);
    EXPECT_TRUE(disk.journals.empty());
    // Afterwards the opening holds what it opened for, and no more.
    EXPECT_EQ(disk.holding(LockLevel::Exclusive), 0);
    EXPECT_EQ(disk.holding(access == Access::ReadOnly ? LockLevel::Shared : LockLevel::Intent), 1);
    file.close();
  }
}

// Beside another reader, or a writer's intent, nobody can have the file alone: the journal
// waits, untouched, and the opening ends as in use.
TEST(DirectoryLock, AHotJournalWaitsWhileAnotherInstanceHoldsALockInTheWay) {
  const Torn t = torn_write_back();
  for (const LockLevel other : {LockLevel::Shared, LockLevel::Intent}) {
    FakeDisk disk;
    disk.contents = t.torn;
    disk.journals[kJournal] = t.journal;
    disk.other_lock = other;
    DirectoryFile reader(disk);
    EXPECT_EQ(reason_of([&] { reader.open(Access::ReadOnly); }), kInUse);
    EXPECT_EQ(*disk.contents, t.torn);
    EXPECT_EQ(disk.journals.at(kJournal), t.journal);
    EXPECT_EQ(disk.open_files, 0);
  }
}

// With no locks to be had the file is used unlocked, as before; but a journal may then be
// another instance's, live, so nothing under its name is ever played back, let go or removed,
// and an opening for writing fails, saying why.
TEST(DirectoryLock, WithoutLocksAJournalIsNeverSettled) {
  {
    FakeDisk disk;
    disk.no_locks = true;
    disk.contents = varied_directory(kDirectorySize);
    Loaded writer(disk);
    EXPECT_EQ(reason_of([&] { writer.write_back(); }), "none");
    EXPECT_EQ(writer.file.state(), FileState::Written);
  }
  const Torn t = torn_write_back();
  for (const std::string& journal : {t.journal, std::string()}) {
    SCOPED_TRACE(journal.empty() ? "an empty journal" : "a hot journal");
    FakeDisk disk;
    disk.no_locks = true;
    disk.contents = t.torn;
    disk.journals[kJournal] = journal;
    DirectoryFile file(disk);
    EXPECT_EQ(reason_of([&] { file.open(Access::ReadWrite); }),
              "72 KORVENT.DIR-journal cannot be judged without a lock (the file system gives "
              "none, and another korvent-reorg may be writing it): it is not played back, and "
              "left as it is");
    EXPECT_EQ(next_start(disk), Recovery::NoLocks);
    EXPECT_EQ(read_through(disk), "none");
    EXPECT_EQ(*disk.contents, t.torn);
    EXPECT_EQ(disk.journals.at(kJournal), journal);
    EXPECT_EQ(disk.count(DiskStep::Write) + disk.count(DiskStep::FileRemove), 0);
  }
}

}  // namespace
}  // namespace directory
