// The start-up's look at a journal: nothing opened without one, a write-back cut short put back,
// and a start refused, with the line that says why, where the journal cannot be settled.
#include "shell/recovery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "directory/directory_file.h"
#include "support/entry_records.h"
#include "support/fake_disk.h"
#include "support/write_back_rig.h"

namespace shell {
namespace {

using testing_support::Crash;
using testing_support::DiskStep;
using testing_support::FakeDisk;
using testing_support::kJournal;

// A disk left by a move's write-back that a crash cut short half-way: the old directory, the
// torn one, and its journal.
struct CutShort {
  std::string old;
  FakeDisk disk;
};

void cut_short(CutShort& left) {
  left.disk.contents = testing_support::varied_directory(directory::kDirectorySize);
  left.old = *left.disk.contents;
  left.disk.crash_at_step(DiskStep::Write, 1, 0.5);
  directory::DirectoryFile file(left.disk);
  directory::EntryTable entries;
  file.open(directory::Access::ReadWrite);
  file.load_all_entries(entries);
  entries.exchange(1, 60);
  EXPECT_THROW(file.write_back(testing_support::slot_records(file, entries)), Crash);
  left.disk.heal();
}

TEST(StartUpRecovery, WithoutAJournalNothingIsOpened) {
  FakeDisk disk;
  disk.contents = testing_support::varied_directory(directory::kDirectorySize);
  EXPECT_EQ(put_back_interrupted_write_back(disk), std::nullopt);
  EXPECT_EQ(disk.count(DiskStep::Open), 0);
}

TEST(StartUpRecovery, AWriteBackCutShortIsPutBack) {
  CutShort left;
  cut_short(left);
  ASSERT_EQ(left.disk.journals.count(kJournal), 1U);
  EXPECT_EQ(put_back_interrupted_write_back(left.disk), std::nullopt);
  EXPECT_EQ(*left.disk.contents, left.old);
  EXPECT_TRUE(left.disk.journals.empty());
}

// Without locks the journal may be another instance's, live: the start is refused, and both
// files stay for the user to look at.
TEST(StartUpRecovery, WithoutLocksTheStartIsRefusedAndBothFilesStay) {
  CutShort left;
  cut_short(left);
  const std::string torn = *left.disk.contents;
  const std::string journal = left.disk.journals.at(kJournal);
  left.disk.no_locks = true;
  EXPECT_EQ(put_back_interrupted_write_back(left.disk),
            "cannot put back KORVENT.DIR from KORVENT.DIR-journal after a write-back cut short "
            "(the file system gives no locks, so another korvent-reorg may be writing it; remove "
            "the journal by hand once none is running); both files are kept");
  EXPECT_EQ(*left.disk.contents, torn);
  EXPECT_EQ(left.disk.journals.at(kJournal), journal);
  EXPECT_EQ(left.disk.open_files, 0);
}

// Another instance reading holds the file from being taken alone: the start goes on, and the
// journal waits for the first opening that can settle it.
TEST(StartUpRecovery, BesideAnotherInstanceTheJournalWaitsAndTheStartGoesOn) {
  CutShort left;
  cut_short(left);
  const std::string torn = *left.disk.contents;
  left.disk.other_lock = directory::LockLevel::Shared;
  EXPECT_EQ(put_back_interrupted_write_back(left.disk), std::nullopt);
  EXPECT_EQ(*left.disk.contents, torn);
  left.disk.other_lock = directory::LockLevel::None;
  EXPECT_EQ(put_back_interrupted_write_back(left.disk), std::nullopt);
  EXPECT_EQ(*left.disk.contents, left.old);
}

}  // namespace
}  // namespace shell
