// A write-back that nothing can tear: the journal's layout, its playback at the next start, the
// lock, the check that the file is still the one loaded, and, with the in-memory disk, a move and
// a sort stopped dead after every single disk call, or meeting a disk that fails from some call
// on: after the next start the directory is the one loaded or the one written, never a mix.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "directory/directory_file.h"
#include "directory/journal.h"
#include "support/fake_disk.h"
#include "trap/failure.h"

namespace directory {
namespace {

using testing_support::Crash;
using testing_support::DiskStep;
using testing_support::FakeDisk;
using trap::FailureCode;

const std::string kJournal = "KORVENT.DIR-journal";

// A marked directory of `size` bytes whose records all differ, some entries blank, so that a
// move and a sort both change most records.
std::string sample_file(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t o = 0; o < size; ++o) bytes[o] = static_cast<char>((o * 13 + o / 128 * 7) % 251);
  bytes.replace(0, 10, "INITIALIII");
  for (int entry : {3, 17, 40}) {
    const std::size_t at = static_cast<std::size_t>(entry + 3) * kRecordSize;
    if (at + 5 <= size) bytes.replace(at, 5, "-----");
  }
  return bytes;
}

enum class Operation { Move, Sort };

// The opening step of the move and the sort: for writing, and the marker found.
void open_for_writing(DirectoryFile& file) {
  file.open(Access::ReadWrite);
  if (!file.check_header()) throw trap::Failure(FailureCode::DiskMediaError, "not initialised");
}

// One operation's way through the file, as the move and the sort take it; a failure goes to
// what the failure handler does (close every open file). Returns the code of the failure, 0
// for none; a crash goes through.
int run_operation(FakeDisk& disk, Operation operation, FileState* state = nullptr) {
  DirectoryFile file(disk);
  EntryTable entries;
  int code = 0;
  try {
    open_for_writing(file);
    if (operation == Operation::Move) {
      file.load_all_entries(entries);
      entries.exchange(1, 60);
      entries.exchange(2, 17);
      for (int n = 1; n <= kEntryCount; ++n) {
        if (is_blank_entry(entries.slot(n)))
          file.write_blank_entry(n, BlankTemplate::Baud1200);
        else
          file.write_entry(n, entries);
      }
    } else {
      const int count = file.load_non_blank_entries(entries);
      for (int i = 1; i < count; ++i) entries.exchange(i, count);  // any new order will do
      for (int n = 1; n <= count; ++n) file.write_entry(n, entries);
      for (int n = count + 1; n <= kEntryCount; ++n)
        file.write_blank_entry(n, BlankTemplate::Baud300);
    }
    file.close();
  } catch (const trap::Failure& failure) {
    code = failure.code();
    try {
      file.close();
    } catch (const trap::Failure&) {
      // the handler's own failure: the program ends all the same
    }
  }
  if (state) *state = file.state();
  return code;
}

// The operation on a sound disk: what it writes, and how many disk calls it makes on the way.
struct SoundRun {
  std::string written;
  int calls;
};

SoundRun sound_run(Operation operation, const std::string& before) {
  FakeDisk disk;
  disk.contents = before;
  EXPECT_EQ(run_operation(disk, operation), 0);
  return {*disk.contents, disk.calls()};
}

std::string written_by(Operation operation, const std::string& before) {
  return sound_run(operation, before).written;
}

// Old or new, and which.
enum class Outcome { Old, New, Torn };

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
const std::size_t kSizes[] = {kRecordSize * 7 + 40, kDirectorySize, kDirectorySize + 300};

TEST(WriteBackCrash, StoppedAfterAnyDiskCallTheNextStartFindsTheOldOrTheNewDirectory) {
  Tally all;
  for (Operation operation : {Operation::Move, Operation::Sort}) {
    for (std::size_t size : kSizes) {
      const std::string old = sample_file(size);
      const auto [updated, calls] = sound_run(operation, old);
      for (bool torn : {false, true}) {
        for (bool power_cut : {false, true}) {
          Tally tally;
          for (int crash = 1; crash <= calls; ++crash) {
            SCOPED_TRACE(testing::Message()
                         << (operation == Operation::Move ? "move" : "sort") << " size " << size
                         << " crash at call " << crash << (torn ? " torn" : "")
                         << (power_cut ? " power cut" : ""));
            FakeDisk disk;
            disk.contents = old;
            disk.crash_at(crash, torn);
            EXPECT_THROW(run_operation(disk, operation), Crash);
            if (power_cut) disk.power_cut();
            disk.heal();
            recover_interrupted_write_back(disk, kDirectoryFileName);
            EXPECT_TRUE(disk.journals.empty());
            const Outcome o = outcome_of(*disk.contents, old, updated);
            EXPECT_NE(o, Outcome::Torn);
            tally.add(o);
            all.add(o);
          }
          // Both ends are reached: early crashes keep the old directory, the last ones the new.
          EXPECT_GT(tally.old, 0);
          EXPECT_GT(tally.updated, 0);
        }
      }
    }
  }
  RecordProperty("old", all.old);
  RecordProperty("new", all.updated);
  RecordProperty("torn", all.torn);
}

TEST(WriteBackFaults, DiskFailingFromAnyCallOnLeavesTheOldOrTheNewDirectoryAfterTheNextStart) {
  for (Operation operation : {Operation::Move, Operation::Sort}) {
    for (std::size_t size : kSizes) {
      const std::string old = sample_file(size);
      const auto [updated, calls] = sound_run(operation, old);
      for (FailureCode code : {FailureCode::DiskMediaError, FailureCode::DiskFull}) {
        for (int from = 1; from <= calls; ++from) {
          SCOPED_TRACE(testing::Message() << "size " << size << " failing from call " << from
                                          << " code " << static_cast<int>(code));
          FakeDisk disk;
          disk.contents = old;
          disk.fail_every_call_from(from, code);
          FileState state{};
          EXPECT_EQ(run_operation(disk, operation, &state), static_cast<int>(code));
          // What the file holds when the program ends is what its state says.
          switch (state) {
            case FileState::AsLoaded:
              EXPECT_EQ(*disk.contents, old);
              break;
            case FileState::Written:
              EXPECT_EQ(*disk.contents, updated);
              break;
            case FileState::PutBackAtStart:
              EXPECT_EQ(disk.journals.count(kJournal), 1u);
              break;
            case FileState::Unknown:
              ADD_FAILURE() << "a write-back left in an unknown state";
              break;
            case FileState::OtherProgramsVersion:
              ADD_FAILURE() << "a failing disk taken for another program's change";
              break;
            case FileState::Removed:
              ADD_FAILURE() << "an existing directory taken away";
              break;
          }
          // A start while the disk still fails puts nothing back and keeps both files.
          const std::optional<std::string> journal =
              disk.journals.count(kJournal) ? std::optional(disk.journals[kJournal]) : std::nullopt;
          const std::string left = *disk.contents;
          if (journal) {
            EXPECT_THROW(recover_interrupted_write_back(disk, kDirectoryFileName), trap::Failure);
            EXPECT_EQ(*disk.contents, left);
            EXPECT_EQ(disk.journals[kJournal], *journal);
          }
          disk.heal();
          recover_interrupted_write_back(disk, kDirectoryFileName);
          EXPECT_TRUE(disk.journals.empty());
          const Outcome o = outcome_of(*disk.contents, old, updated);
          EXPECT_NE(o, Outcome::Torn);
          if (state == FileState::PutBackAtStart) {
            EXPECT_EQ(o, Outcome::Old);
          }
        }
      }
    }
  }
}

TEST(WriteBackFaults, UndoThatCannotWriteLeavesTheJournalToPutTheDirectoryBack) {
  for (std::size_t size : kSizes) {
    const std::string old = sample_file(size);
    for (int from : {2, 10, 60}) {
      SCOPED_TRACE(testing::Message() << "size " << size << " writes failing from " << from);
      FakeDisk disk;
      disk.contents = old;
      disk.fail_from(DiskStep::Write, from, FailureCode::DiskMediaError);
      FileState state{};
      EXPECT_EQ(run_operation(disk, Operation::Move, &state), 72);
      EXPECT_EQ(state, FileState::PutBackAtStart);
      EXPECT_NE(*disk.contents, old) << "the records written before the fault stay changed";
      ASSERT_EQ(disk.journals.count(kJournal), 1u);
      disk.heal();
      EXPECT_EQ(recover_interrupted_write_back(disk, kDirectoryFileName), Recovery::PlayedBack);
      EXPECT_EQ(*disk.contents, old);
      EXPECT_TRUE(disk.journals.empty());
    }
  }
}

TEST(WriteBackFaults, UndoneWriteBackRestoresBytesAndLengthAndRemovesTheJournal) {
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    const std::string old = sample_file(size);
    FakeDisk disk;
    disk.contents = old;
    disk.fail_at(DiskStep::Write, 59, FailureCode::DiskMediaError);
    FileState state{};
    EXPECT_EQ(run_operation(disk, Operation::Sort, &state), 72);
    EXPECT_EQ(state, FileState::AsLoaded);
    EXPECT_EQ(*disk.contents, old);
    EXPECT_TRUE(disk.journals.empty());
  }
}

TEST(WriteBackFaults, JournalAndSyncStepsAreFailuresOfTheWriting) {
  struct Case {
    const char* what;
    DiskStep step;
    FileState state;
    bool journal_left;
    bool records_changed;
  };
  const Case cases[] = {
      {"journal cannot be written", DiskStep::FileWrite, FileState::AsLoaded, false, false},
      {"data cannot be synced", DiskStep::Flush, FileState::PutBackAtStart, true, true},
      {"journal cannot be removed", DiskStep::FileRemove, FileState::PutBackAtStart, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string old = sample_file(kDirectorySize);
    FakeDisk disk;
    disk.contents = old;
    disk.fail_at(c.step, 1, FailureCode::DiskMediaError);
    FileState state{};
    EXPECT_EQ(run_operation(disk, Operation::Move, &state), 72);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(disk.journals.count(kJournal), c.journal_left ? 1u : 0u);
    EXPECT_EQ(*disk.contents != old, c.records_changed);
    if (!c.records_changed) {
      EXPECT_EQ(disk.count(DiskStep::Write), 0);
    }
    disk.heal();
    recover_interrupted_write_back(disk, kDirectoryFileName);
    EXPECT_EQ(*disk.contents, old);
  }
}

// The journal's name is gone but the folder cannot be put on the disk: the write-back stands,
// and the account must not promise a put-back that no journal is left to make.
TEST(WriteBackFaults, FolderSyncFailingAfterTheJournalIsGoneLeavesTheWrittenDirectory) {
  const std::string old = sample_file(kDirectorySize);
  const std::string written = written_by(Operation::Move, old);
  ASSERT_NE(written, old);

  FakeDisk disk;
  disk.contents = old;
  disk.fail_at(DiskStep::FolderSync, 1, FailureCode::DiskMediaError);
  FileState state{};
  EXPECT_EQ(run_operation(disk, Operation::Move, &state), 72);
  EXPECT_EQ(state, FileState::Written);
  EXPECT_TRUE(disk.journals.empty());
  EXPECT_EQ(*disk.contents, written);
  disk.heal();
  recover_interrupted_write_back(disk, kDirectoryFileName);
  EXPECT_EQ(*disk.contents, written);
}

TEST(WriteBackOrder, JournalIsOnTheDiskBeforeTheFirstRecordAndGoneOnlyAfterTheSync) {
  FakeDisk disk;
  disk.contents = sample_file(kDirectorySize);
  // Crash at the first record write: the journal must already be complete.
  int first_write_call = 0;
  {
    FakeDisk probe;
    probe.contents = disk.contents;
    for (int call = 1;; ++call) {
      probe = FakeDisk();
      probe.contents = disk.contents;
      probe.crash_at(call, false);
      EXPECT_THROW(run_operation(probe, Operation::Move), Crash);
      if (probe.count(DiskStep::Write) == 1) {
        first_write_call = call;
        break;
      }
      ASSERT_LT(call, 200);
    }
    ASSERT_EQ(probe.journals.count(kJournal), 1u);
    EXPECT_TRUE(decode_journal(probe.journals[kJournal]).has_value());
    EXPECT_EQ(probe.count(DiskStep::FileWrite), 1);
  }
  EXPECT_GT(first_write_call, 0);
  EXPECT_EQ(run_operation(disk, Operation::Move), 0);
  EXPECT_TRUE(disk.journals.empty());
  EXPECT_EQ(disk.count(DiskStep::FileWrite), 1);
  EXPECT_EQ(disk.count(DiskStep::FileRemove), 1);
  EXPECT_EQ(disk.count(DiskStep::Write), 60);
}

TEST(Journal, LayoutRoundTripsAndAnythingCutShortOrChangedIsRejected) {
  JournalImage image{7000, 512, std::string(6488, 'x')};
  image.bytes[100] = '\0';
  const std::string encoded = encode_journal(image);
  const std::optional<JournalImage> decoded = decode_journal(encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->length, 7000u);
  EXPECT_EQ(decoded->offset, 512u);
  EXPECT_EQ(decoded->bytes, image.bytes);
  for (std::size_t cut = 0; cut < encoded.size(); cut += 97) {
    EXPECT_FALSE(decode_journal(encoded.substr(0, cut))) << "cut at " << cut;
  }
  for (std::size_t at :
       {std::size_t{0}, std::size_t{20}, std::size_t{35}, std::size_t{3000}, encoded.size() - 1}) {
    std::string changed = encoded;
    changed[at] = static_cast<char>(changed[at] ^ 0x10);
    EXPECT_FALSE(decode_journal(changed)) << "byte " << at;
  }
  EXPECT_FALSE(decode_journal(encoded + "x"));
  // Saved bytes reaching past the length they claim: not a journal of this file.
  EXPECT_FALSE(decode_journal(encode_journal({600, 512, std::string(100, 'y')})));
  EXPECT_TRUE(decode_journal(encode_journal({300, 512, ""})));
  EXPECT_EQ(journal_name("korvent.dir"), "korvent.dir-journal");
}

TEST(Recovery, JournalsAtStartUp) {
  const std::string old = sample_file(kRecordSize * 9);
  std::string longer = old;
  longer.resize(kDirectorySize, 'n');
  const std::string complete = encode_journal({old.size(), 512, old.substr(512)});
  struct Case {
    const char* what;
    std::optional<std::string> journal;
    std::string file;
    bool locked_by_other;
    Recovery result;
    std::string file_after;
    bool journal_after;
  };
  const Case cases[] = {
      {"no journal", std::nullopt, longer, false, Recovery::NoJournal, longer, false},
      {"complete: bytes and length back", complete, longer, false, Recovery::PlayedBack, old,
       false},
      {"cut short: removed, file untouched", complete.substr(0, complete.size() - 1), longer, false,
       Recovery::IncompleteRemoved, longer, false},
      {"empty: removed", std::string(), longer, false, Recovery::IncompleteRemoved, longer, false},
      {"another instance at work: its journal is left to it", complete, longer, true,
       Recovery::InUse, longer, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    disk.contents = c.file;
    if (c.journal) disk.journals[kJournal] = *c.journal;
    disk.locked_by_other = c.locked_by_other;
    EXPECT_EQ(recover_interrupted_write_back(disk, kDirectoryFileName), c.result);
    EXPECT_TRUE(*disk.contents == c.file_after);
    EXPECT_EQ(disk.journals.count(kJournal), c.journal_after ? 1u : 0u);
    EXPECT_EQ(disk.open_files, 0);
  }
  // A directory deleted since is made again from the journal.
  FakeDisk disk;
  disk.journals[kJournal] = complete;
  EXPECT_EQ(recover_interrupted_write_back(disk, kDirectoryFileName), Recovery::PlayedBack);
  ASSERT_TRUE(disk.contents);
  EXPECT_EQ(disk.contents->size(), old.size());
  EXPECT_EQ(disk.contents->substr(512), old.substr(512));
}

std::string reason_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const trap::Failure& failure) {
    return std::to_string(failure.code()) + " " + failure.reason();
  }
  return "none";
}

TEST(DirectoryLock, OneWriterAtATimeAndReadersBesideReadersOnly) {
  FakeDisk disk;
  disk.contents = sample_file(kDirectorySize);
  DirectoryFile first(disk);
  DirectoryFile second(disk);
  const std::string in_use = "70 KORVENT.DIR is in use by another korvent-reorg";

  open_for_writing(first);
  EXPECT_EQ(reason_of([&] { open_for_writing(second); }), in_use);
  EXPECT_EQ(reason_of([&] { second.open(Access::ReadOnly); }), in_use);
  EXPECT_FALSE(second.is_open());
  EXPECT_EQ(disk.open_files, 1);
  first.close();

  first.open(Access::ReadOnly);  // the listing: shared
  EXPECT_EQ(reason_of([&] { second.open(Access::ReadOnly); }), "none");
  second.close();
  EXPECT_EQ(reason_of([&] { open_for_writing(second); }), in_use);
  first.close();
  EXPECT_EQ(reason_of([&] { open_for_writing(second); }), "none");
  second.close();
}

TEST(DirectoryChanged, AnotherProgramsChangeIsNeverOverwritten) {
  const std::string old = sample_file(kDirectorySize);
  struct Case {
    const char* what;
    std::function<void(FakeDisk&)> change;
  };
  const Case cases[] = {
      {"an entry edited", [](FakeDisk& d) { (*d.contents)[30 * kRecordSize + 3] = 'Z'; }},
      {"trailing bytes of record 64 edited",
       [](FakeDisk& d) { (*d.contents)[kDirectorySize - 1] ^= 1; }},
      {"cut short", [](FakeDisk& d) { d.contents->resize(kRecordSize * 20); }},
      {"renamed or deleted", [](FakeDisk& d) { d.replaced = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    disk.contents = old;
    DirectoryFile file(disk);
    EntryTable entries;
    open_for_writing(file);
    file.load_all_entries(entries);
    c.change(disk);
    const std::string theirs = *disk.contents;
    EXPECT_EQ(reason_of([&] { file.write_entry(1, entries); }),
              "72 KORVENT.DIR was changed by another program since it was read");
    file.close();
    EXPECT_EQ(file.state(), FileState::OtherProgramsVersion);
    EXPECT_EQ(*disk.contents, theirs);
    EXPECT_EQ(disk.count(DiskStep::Write), 0);
    EXPECT_TRUE(disk.journals.empty());
  }
  // Bytes after record 64 are not the write-back's: a change there goes through untouched.
  FakeDisk disk;
  disk.contents = sample_file(kDirectorySize + 100);
  DirectoryFile file(disk);
  EntryTable entries;
  open_for_writing(file);
  file.load_all_entries(entries);
  disk.contents->append("more");
  EXPECT_EQ(reason_of([&] {
              for (int n = 1; n <= kEntryCount; ++n) file.write_entry(n, entries);
              file.close();
            }),
            "none");
  EXPECT_EQ(disk.contents->substr(kDirectorySize + 100), "more");
}

}  // namespace
}  // namespace directory
