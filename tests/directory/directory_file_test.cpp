// The file steps against the in-memory disk: opening and creating, the header check, reads of
// short and long files, the loads, the write-back and closing, a failure injected at every step
// the disk takes, and the state each leaves the file in.
#include "directory/directory_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/entry_records.h"
#include "support/failure_of.h"
#include "support/fake_disk.h"
#include "support/same_directory.h"
#include "trap/failure.h"

using testing_support::same_directory;

namespace directory {
namespace {

using testing_support::blank_records;
using testing_support::DiskStep;
using testing_support::slot_records;
using trap::FailureCode;

// The marker is ten bytes long. As a string view it has no terminating zero, so patterned files
// get exactly these ten bytes.
constexpr std::string_view kMarker = "INITIALIII";

// A file of `size` bytes where every byte differs from its neighbours and from the same offset
// of other records, with the marker at the start when there is room for it.
std::string patterned_file(std::size_t size, bool marked = true) {
  // Each byte is a value from 1 to 251, so a zero in a result can only come from zero filling,
  // never from the pattern. Offset 0 gives 0 % 251 + 1 = 1, and offset 128 gives (896 + 1) % 251 +
  // 1 = 145, so the same place in the next record differs and a record read from the wrong offset
  // shows up.
  std::string bytes(size, '\0');
  for (std::size_t o = 0; o < size; ++o) bytes[o] = static_cast<char>((o * 7 + o / 128) % 251 + 1);
  // The replaced length and the marker are both cut to the file's size, so a file shorter than ten
  // bytes gets only the start of the marker and does not grow.
  if (marked) bytes.replace(0, std::min(size, kMarker.size()), kMarker.substr(0, size));
  return bytes;
}

// Works out independently what reading record r must give, with records counted from 1: the file's
// bytes where there are some, and zeros for the rest.
std::string record_of(const std::string& file, int r) {
  std::string record(kRecordSize, '\0');
  const std::size_t start = static_cast<std::size_t>(r - 1) * kRecordSize;
  // Without this test, substr would throw for a record that starts beyond the end of the file.
  // Such a record stays all zeros, and one cut short by the end keeps its zero tail.
  if (start < file.size())
    record.replace(0, std::min(kRecordSize, file.size() - start), file.substr(start, kRecordSize));
  return record;
}

// Entry n lives in record n + 4, so it starts n + 3 records into the file: entry 1 after four
// records, entry 60 after 63. Five bytes replace five, so nothing shifts. The entry must lie
// inside the file, since replace throws for a start beyond the end.
void make_blank(std::string& file, int entry) {
  file.replace(static_cast<std::size_t>(entry + 3) * kRecordSize, 5, "-----");
}

std::string as_string(const Record& record) {
  return std::string(record.begin(), record.end());
}

// The table as the move writes it: blank entries from the 1200-baud template.
EntryTable as_moved(const EntryTable& entries) {
  // One blank record is built from the template and its image put into each blank slot of a copy.
  // The caller's table stays as loaded, and only kImageSize bytes are taken because a slot holds
  // no trailing bytes.
  Record blank{};
  apply_blank_template(blank, BlankTemplate::Baud1200);
  EntryTable written = entries;
  for (int n = 1; n <= kEntryCount; ++n) {
    if (is_blank_entry(written.slot(n))) written.slot(n) = as_string(blank).substr(0, kImageSize);
  }
  return written;
}

// One run's worth of the things a directory file works with.
struct Session {
  // Declared before the directory because members are built in this order and the directory is
  // built on the disk.
  testing_support::FakeDisk disk;
  DirectoryFile directory{disk};
  // Outlives the steps run on it, so a test can work out the expected file from the table after
  // the write-back or after a failure.
  EntryTable entries;

  // No value means that there is no file at all; an empty string means a file that exists with
  // nothing in it. The opening tests depend on that difference.
  explicit Session(std::optional<std::string> contents) { disk.contents = std::move(contents); }

  // Opened for writing, as the move and the sort open it; whether the marker is there.
  bool open_and_check() {
    // The header check reads record 1, so the file has to be open first. This is the first read of
    // a session, which the fault cases count on.
    directory.open(Access::ReadWrite);
    return directory.check_header();
  }

  // The move's way through the file: every slot loaded, two exchanged, all sixty written back.
  void move_write_back() {
    // The answer about the marker is ignored here. The exchange puts entry 1 in slot 60 and entry
    // 60 in slot 1, so even a file without blanks has changed contents to write.
    open_and_check();
    directory.load_all_entries(entries);
    entries.exchange(1, 60);
    directory.write_back(slot_records(directory, entries, BlankTemplate::Baud1200));
    directory.close();
  }
};

TEST(DirectoryOpen, MissingFileIsCreatedEmptyAndCanBeTakenAwayAgain) {
  Session s(std::nullopt);
  // The new file is empty, so there is no marker to find, and checking it must not fail.
  EXPECT_FALSE(s.open_and_check());
  EXPECT_TRUE(s.directory.created());
  EXPECT_TRUE(same_directory(s.disk.contents, std::optional<std::string>("")));
  EXPECT_EQ(s.disk.count(DiskStep::Create), 1);
  EXPECT_EQ(s.directory.state(), FileState::AsLoaded);

  // The removal comes while the file is still open. The close after it must still release the file
  // and must keep the state at Removed.
  EXPECT_TRUE(s.directory.remove_if_created());
  s.directory.close();
  EXPECT_FALSE(s.disk.contents.has_value());
  EXPECT_EQ(s.directory.state(), FileState::Removed);
  EXPECT_EQ(s.disk.open_files, 0);
}

// Only a file this opening made is ever taken away, and never once something is in it.
TEST(DirectoryOpen, AFileThatWasThereOrIsNoLongerEmptyIsNeverTakenAway) {
  // The first case is an empty file that was already there: being empty is not enough for removal,
  // as created() has to be true as well.
  for (const std::optional<std::string>& before :
       {std::optional<std::string>(""), std::optional(patterned_file(kRecordSize))}) {
    Session s(before);
    s.open_and_check();
    EXPECT_FALSE(s.directory.created());
    EXPECT_FALSE(s.directory.remove_if_created());
    s.directory.close();
    EXPECT_TRUE(same_directory(s.disk.contents, before));
    EXPECT_EQ(s.disk.count(DiskStep::Remove), 0);
  }
  Session s(std::nullopt);
  s.open_and_check();
  // The contents change behind the directory's back after the opening, so both the removal and the
  // close have to look at the file as it is now, not as it was when created.
  s.disk.contents = "written meanwhile";
  EXPECT_FALSE(s.directory.remove_if_created());
  s.directory.close();
  EXPECT_EQ(s.disk.contents, "written meanwhile");
  EXPECT_EQ(s.directory.state(), FileState::AsLoaded);
}

// Closing takes away a file this opening made while it is still empty, for every kind of
// opening: the listing's reading one too, and after a failure as after the last line.
TEST(DirectoryOpen, AFileMadeByTheOpeningAndStillEmptyGoesAtTheClose) {
  for (const Access access : {Access::ReadOnly, Access::ReadWrite}) {
    Session s(std::nullopt);
    s.directory.open(access);
    EXPECT_TRUE(s.directory.created());
    // Reading from the empty file gives zeros and puts nothing in it, so it still counts as empty
    // at the close.
    s.directory.read_record(1);
    s.directory.close();
    EXPECT_FALSE(s.disk.contents.has_value());
    EXPECT_EQ(s.directory.state(), FileState::Removed);
    EXPECT_EQ(s.disk.count(DiskStep::Remove), 1) << "closed once, removed once";
    s.directory.close();
    EXPECT_EQ(s.disk.count(DiskStep::Remove), 1);
  }
}

// Only the first ten bytes decide: extra text after the marker passes, while lower case, a
// different tenth byte, dashes or zeros do not.
TEST(DirectoryOpen, HeaderCheckLooksForTheMarkerByteForByteAndChangesNothing) {
  const struct {
    std::string header;
    bool marked;
  } cases[] = {{"INITIALIII", true},  {"INITIALIIIxyz", true}, {"initialiii", false},
               {"INITIALII-", false}, {"-----", false},        {std::string(10, '\0'), false}};
  for (const auto& c : cases) {
    // The file is made without the marker, because otherwise a short header such as five dashes
    // would leave the marker's last bytes behind it.
    std::string file = patterned_file(kDirectorySize, false);
    file.replace(0, c.header.size(), c.header);
    Session s(file);
    EXPECT_EQ(s.open_and_check(), c.marked) << c.header;
    EXPECT_TRUE(s.directory.is_open());
    // The check leaves record 1 in the buffer, whatever its answer was.
    EXPECT_EQ(as_string(s.directory.buffer()), record_of(file, 1));
    s.directory.close();
    EXPECT_TRUE(same_directory(s.disk.contents, file));
    EXPECT_EQ(s.disk.count(DiskStep::Create), 0);
    EXPECT_EQ(s.disk.count(DiskStep::Write) + s.disk.count(DiskStep::Flush), 0);
    // Exactly one opening, for reading and writing; the check must not open the file again.
    EXPECT_EQ(s.disk.accesses, std::vector<Access>{Access::ReadWrite});
  }
}

TEST(DirectoryOpen, AFileThatCannotBeOpenedForWritingFailsTheOpeningForWritingOnly) {
  Session s(patterned_file(kDirectorySize));
  s.disk.write_protected = true;
  EXPECT_EQ(testing_support::failure_of([&] { s.directory.open(Access::ReadWrite); }),
            static_cast<int>(FailureCode::DiskWriteProtect));
  // A failed opening leaves nothing open, so the same object can be opened again for reading.
  EXPECT_FALSE(s.directory.is_open());
  s.directory.open(Access::ReadOnly);
  EXPECT_TRUE(s.directory.check_header());
}

TEST(DirectoryOpen, BufferIsZeroAfterEveryOpen) {
  Session s(patterned_file(kDirectorySize));
  s.directory.open(Access::ReadOnly);
  // Fills the buffer with bytes that are never zero, so anything left over from the first opening
  // would be seen after the second.
  s.directory.read_record(9);
  s.directory.close();
  s.directory.open(Access::ReadOnly);
  EXPECT_EQ(as_string(s.directory.buffer()), std::string(kRecordSize, '\0'));
  EXPECT_EQ(s.disk.count(DiskStep::Create), 0);
}

TEST(DirectoryOpen, NoMemoryForTheFileIsOutOfMemory) {
  // Its open throws std::bad_alloc, which has to come out of the directory as the OutOfMemory
  // failure. The other functions are there only because the interface requires them.
  struct ExhaustedDisk final : Disk {
    OpenedFile open(std::string_view, Access) override { throw std::bad_alloc(); }
    std::string name_in_use(std::string_view name) override { return std::string(name); }
    std::string real_name(std::string_view name) override { return std::string(name); }
    std::uint32_t effective_user() override { return 0; }
    FileContent read_file(std::string_view, std::size_t) override { return {}; }
    FileIdentity write_file_durably(std::string_view, std::span<const std::uint8_t>,
                                    const Ownership&) override {
      return {};
    }
    Removal remove_file(std::string_view, std::uint64_t, std::uint64_t) override { return {}; }
    void empty_file(std::string_view, std::uint64_t, std::uint64_t) override {}
    void sync_folder(std::string_view) override {}
  } disk;
  DirectoryFile directory(disk);
  EXPECT_EQ(testing_support::failure_of([&] { directory.open(Access::ReadWrite); }),
            static_cast<int>(FailureCode::OutOfMemory));
}

TEST(DirectoryRead, FilesOfAnyLengthReadAsZeroFilledRecords) {
  // The sizes lie on either side of one 128-byte record and of 64 of them, with an empty file and
  // one of a mebibyte at the ends. At 129 bytes, record 2 has one byte from the file and 127
  // zeros.
  const std::size_t sizes[] = {0, 1, 127, 128, 129, 8191, 8192, 8193, 1 << 20};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string file = patterned_file(size);
    Session s(file);
    s.directory.open(Access::ReadOnly);
    for (int r = 1; r <= kRecordCount; ++r) {
      s.directory.read_record(r);
      ASSERT_EQ(as_string(s.directory.buffer()), record_of(file, r)) << "record " << r;
    }
    // The load comes after 64 single reads on the same open file, so it must not depend on where
    // the last of them stopped.
    s.directory.load_all_entries(s.entries);
    for (int n = 1; n <= kEntryCount; ++n)
      ASSERT_EQ(s.entries.slot(n), record_of(file, n + 4).substr(0, kImageSize)) << "entry " << n;
    s.directory.close();
    EXPECT_TRUE(same_directory(s.disk.contents, file));
    // However long the file is, nothing beyond the directory may be read.
    EXPECT_LE(s.disk.read_end, kDirectorySize);
    EXPECT_EQ(s.disk.count(DiskStep::Flush), 0);
  }
}

TEST(DirectoryRead, RecordsOfZeroBytesAreEntriesNotBlanks) {
  std::string file = patterned_file(kRecordSize * 6);  // entries 1 and 2, then nothing
  make_blank(file, 1);
  Session s(file);
  s.open_and_check();
  // Of the 60 entries only entry 1 is blank. Entries 3 to 60 lie beyond the end and read as zeros,
  // which are not the blank mark, so 60 - 1 = 59 are loaded.
  EXPECT_EQ(s.directory.load_non_blank_entries(s.entries), 59);
  // Loading closes the gap: entry 2, from record 6, moves down to slot 1, and slot 2 gets entry 3,
  // which is all zeros.
  EXPECT_EQ(s.entries.slot(1), record_of(file, 6).substr(0, kImageSize));
  EXPECT_EQ(s.entries.slot(2), std::string(kImageSize, '\0'));
}

// Every entry record written back holds its slot's image and the trailing bytes of record 64
// as it was read.
void expect_written_back(const std::string& before, const std::string& after,
                         const EntryTable& entries, const std::string& trailing) {
  // A short file grows to the full directory, and a longer one keeps its length. If the size is
  // wrong, the assertion leaves this function before any record is compared.
  ASSERT_EQ(after.size(), std::max<std::size_t>(before.size(), kDirectorySize));
  // Records 1 to 4 keep their bytes (a gap the write-back opened reads as zero bytes).
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(record_of(after, r), record_of(before, r)) << r;
  for (int n = 1; n <= kEntryCount; ++n) {
    // The same trailing bytes are expected in each entry record, because the write-back takes them
    // from record 64 and not from the record being replaced.
    EXPECT_EQ(record_of(after, n + 4), entries.slot(n) + trailing) << "entry " << n;
  }
  if (before.size() > kDirectorySize) {
    EXPECT_EQ(after.substr(kDirectorySize), before.substr(kDirectorySize));
  }
}

TEST(DirectoryWriteBack, ShortFileBecomesACompleteDirectory) {
  // Records 1 to 9 are whole, record 10 has 50 bytes, and everything after that reads as zeros.
  const std::string file = patterned_file(kRecordSize * 9 + 50);  // entry 5 cut short
  Session s(file);
  s.move_write_back();
  ASSERT_TRUE(s.disk.contents);
  EXPECT_EQ(s.disk.contents->size(), kDirectorySize);
  // Record 64 lies beyond the end of this file, so the trailing bytes given to each entry are 24
  // zeros.
  expect_written_back(file, *s.disk.contents, as_moved(s.entries), std::string(24, '\0'));
  // Entry 1, read from record 5, went to slot 60 in the exchange, while entry 5, from record 9,
  // kept its place.
  EXPECT_EQ(s.entries.slot(60), record_of(file, 5).substr(0, kImageSize));
  EXPECT_EQ(s.entries.slot(5), record_of(file, 9).substr(0, kImageSize));
}

TEST(DirectoryWriteBack, LongFileKeepsItsTailAndTakesRecord64sTrailingBytes) {
  // The 300 bytes after the directory belong to no record and have to come through unchanged.
  std::string file = patterned_file(kDirectorySize + 300);
  make_blank(file, 4);
  Session s(file);
  s.move_write_back();
  ASSERT_TRUE(s.disk.contents);
  const std::string trailing = record_of(file, 64).substr(kImageSize);
  expect_written_back(file, *s.disk.contents, as_moved(s.entries), trailing);
  // The write begins at record 5, after the four records that hold no entries, and ends with the
  // directory, so neither those four nor the tail are touched.
  EXPECT_EQ(s.disk.write_begin, 4 * kRecordSize);
  EXPECT_EQ(s.disk.write_end, kDirectorySize);
  EXPECT_LE(s.disk.read_end, kDirectorySize);
  // The blank entry was rewritten from the 1200-baud template.
  EXPECT_EQ(record_of(*s.disk.contents, 8).substr(62, 9), "1200N81NN");
}

TEST(DirectoryWriteBack, SortPacksNonBlankEntriesAndFillsWithThreeHundredBaudBlanks) {
  std::string file = patterned_file(kDirectorySize);
  for (int blank : {2, 5, 60}) make_blank(file, blank);
  // Ten records in is record 11, which is entry 7. Four dashes and another character are not the
  // blank mark, so the entry must be kept.
  file.replace(10 * kRecordSize, 5, "----X");  // entry 7: not a blank entry
  Session s(file);
  // A value that no load produces, to show that the slots beyond the count are left alone.
  for (int n = 1; n <= kEntryCount; ++n) s.entries.slot(n) = "kept";
  s.open_and_check();
  const int count = s.directory.load_non_blank_entries(s.entries);
  // Three of the 60 entries are blank: 60 - 3 = 57.
  ASSERT_EQ(count, 57);
  std::vector<std::string> expected;
  for (int n = 1; n <= kEntryCount; ++n)
    if (n != 2 && n != 5 && n != 60)
      expected.push_back(record_of(file, n + 4).substr(0, kImageSize));
  for (int n = 1; n <= count; ++n) EXPECT_EQ(s.entries.slot(n), expected[n - 1]) << n;
  for (int n = count + 1; n <= kEntryCount; ++n) EXPECT_EQ(s.entries.slot(n), "kept");

  // All sixty records start as blanks and the first 57 are then overwritten from the slots. The
  // slots after the count still hold "kept" and must not be copied.
  EntryRecords records = blank_records(s.directory, BlankTemplate::Baud300);
  std::copy_n(slot_records(s.directory, s.entries).begin(), count, records.begin());
  s.directory.write_back(records);
  s.directory.close();

  Record blank{};
  apply_blank_template(blank, BlankTemplate::Baud300);
  const std::string trailing = record_of(file, 64).substr(kImageSize);
  // Done only after the write-back, to make the table match what the file should hold: slots 58 to
  // 60 become 300-baud blanks.
  for (int n = count + 1; n <= kEntryCount; ++n)
    s.entries.slot(n) = as_string(blank).substr(0, kImageSize);
  expect_written_back(file, *s.disk.contents, s.entries, trailing);
}

TEST(DirectoryWriteBack, ReservesTheWholeDirectoryOnceBeforeTheFirstWrite) {
  // The file has one record, so the space reserved has to be for the whole directory and not just
  // for what is there.
  Session s(patterned_file(kRecordSize));
  s.move_write_back();
  EXPECT_EQ(s.disk.count(DiskStep::Reserve), 1);
  EXPECT_EQ(s.disk.reserved, kDirectorySize);
  EXPECT_EQ(s.disk.count(DiskStep::Write), 1) << "records 5-64 side by side, in one write";
  EXPECT_EQ(s.disk.count(DiskStep::Flush), 1);
  EXPECT_EQ(s.disk.count(DiskStep::Close), 1);
  // A second write-back reserves again: the file may have changed between operations.
  s.disk.contents = patterned_file(kDirectorySize);
  // The disk's counts run on over both passes, so two reservations in all means one for each
  // write-back.
  s.move_write_back();
  EXPECT_EQ(s.disk.count(DiskStep::Reserve), 2);
}

TEST(DirectoryClose, FlushesOnlyWhatWasWrittenAndClosesOnce) {
  for (bool write : {false, true}) {
    SCOPED_TRACE(write);
    Session s(patterned_file(kDirectorySize));
    s.open_and_check();
    if (write) {
      // The records are loaded before the write-back, as in every write-back in these tests.
      s.directory.load_records();
      s.directory.write_back(blank_records(s.directory, BlankTemplate::Baud1200));
    }
    s.directory.close();
    // The second close must do nothing: the counts below allow at most one flush and exactly one
    // close.
    s.directory.close();
    EXPECT_EQ(s.disk.count(DiskStep::Flush), write ? 1 : 0);
    EXPECT_EQ(s.disk.count(DiskStep::Close), 1);
    EXPECT_EQ(s.directory.state(), write ? FileState::Written : FileState::AsLoaded);
    EXPECT_FALSE(s.directory.is_open());
    EXPECT_EQ(s.disk.open_files, 0);
  }
}

TEST(DirectoryClose, FailingFlushOrCloseStillLetsTheFileGo) {
  for (DiskStep step : {DiskStep::Flush, DiskStep::Close}) {
    Session s(patterned_file(kDirectorySize));
    // Both steps happen inside close(), so the write-back itself succeeds and only the close
    // throws.
    s.disk.fail_at(step, 1, FailureCode::DiskNotReady);
    s.open_and_check();
    s.directory.load_records();
    s.directory.write_back(blank_records(s.directory, BlankTemplate::Baud1200));
    EXPECT_THROW(s.directory.close(), trap::Failure);
    EXPECT_FALSE(s.directory.is_open());
    EXPECT_EQ(s.disk.open_files, 0);
    EXPECT_NO_THROW(s.directory.close());
    // After a failed flush the file is let go without a Close step being counted. A failing close
    // is counted once, and the second call does not try it again.
    EXPECT_EQ(s.disk.count(DiskStep::Close), step == DiskStep::Close ? 1 : 0);
  }
}

struct FaultCase {
  const char* what;
  DiskStep step;
  // Counted from 1 for each kind of step. The load fails at read 2 because the header check has
  // already taken read 1.
  int nth;
  FailureCode code;
  // Starts the case without a file, so that the opening has to create one.
  bool missing_file = false;
  int records_written = 0;     // entry records holding their new contents afterwards (a write-back
                               // cut short is undone, so only a complete one leaves new contents)
  bool open_at_raise = false;  // the failure leaves the file to the handler to close
  FileState state = FileState::AsLoaded;  // what the file holds, as the account at the end tells
};

// The undo of a write-back cut short meets a failing disk too: the first failure is the one
// that goes on, and the records the undo reached have their old bytes again.
TEST(DirectoryFaults, AnUndoThatFailsLeavesTheFirstFailureToGoOn) {
  const std::string before = patterned_file(kDirectorySize);
  Session s(before);
  // Two failures are set up: the first write fails and starts the undo, and then the undo's own
  // flush fails. Only the first may reach the caller.
  s.disk.fail_at(DiskStep::Write, 1, FailureCode::DiskMediaError);
  s.disk.fail_at(DiskStep::Flush, 1, FailureCode::DiskNotReady);
  EXPECT_EQ(testing_support::failure_of([&] { s.move_write_back(); }),
            static_cast<int>(FailureCode::DiskMediaError));
  // The failed write counts as one, and the undo's write of the old records is the second.
  EXPECT_EQ(s.disk.count(DiskStep::Write), 1 + 1) << "records 5 to 64 written back";
  EXPECT_TRUE(same_directory(s.disk.contents, before));
  EXPECT_EQ(s.directory.state(), FileState::PutBackAtStart) << "the undo did not reach the disk";
  EXPECT_EQ(s.disk.journals.size(), 1u) << "kept for the next start";
  // The handler still has to be able to close the file after a failed undo, without a second
  // failure.
  EXPECT_NO_THROW(s.directory.close());
  EXPECT_EQ(s.disk.open_files, 0);
}

TEST(DirectoryFaults, EveryDiskStepRaisesItsFailureAndKeepsTheFileSound) {
  // A full disk at the reservation or the write has the file closed by the time the failure
  // arrives; the other failures at those two steps, and those of reading, leave it open for the
  // handler. Only a failing close leaves the new contents, since the write and the flush are done
  // by then; a failing flush still ends with the old bytes.
  const FaultCase cases[] = {
      {.what = "open", .step = DiskStep::Open, .nth = 1, .code = FailureCode::DiskNotReady},
      {.what = "create, write-protected",
       .step = DiskStep::Create,
       .nth = 1,
       .code = FailureCode::DiskWriteProtect,
       .missing_file = true},
      {.what = "create, no room",
       .step = DiskStep::Create,
       .nth = 1,
       .code = FailureCode::TooManyFiles,
       .missing_file = true},
      {.what = "read record 1",
       .step = DiskStep::Read,
       .nth = 1,
       .code = FailureCode::DiskMediaError,
       .open_at_raise = true},
      {.what = "load read",
       .step = DiskStep::Read,
       .nth = 2,
       .code = FailureCode::DiskNotReady,
       .open_at_raise = true},
      {.what = "reserve, disk full",
       .step = DiskStep::Reserve,
       .nth = 1,
       .code = FailureCode::DiskFull},
      {.what = "reserve, write-protected",
       .step = DiskStep::Reserve,
       .nth = 1,
       .code = FailureCode::DiskWriteProtect,
       .open_at_raise = true},
      {.what = "write",
       .step = DiskStep::Write,
       .nth = 1,
       .code = FailureCode::DiskWriteProtect,
       .open_at_raise = true},
      {.what = "write, disk full",
       .step = DiskStep::Write,
       .nth = 1,
       .code = FailureCode::DiskFull},
      {.what = "flush", .step = DiskStep::Flush, .nth = 1, .code = FailureCode::DiskMediaError},
      {.what = "close",
       .step = DiskStep::Close,
       .nth = 1,
       .code = FailureCode::DiskNotReady,
       .records_written = 60,
       .state = FileState::Written},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::string> before;
    // Ten extra bytes after the directory show whether a failure or its undo harms the tail or
    // changes the length.
    if (!c.missing_file) before = patterned_file(kDirectorySize + 10);
    Session s(before);
    s.disk.fail_at(c.step, c.nth, c.code);
    EXPECT_EQ(testing_support::failure_of([&] { s.move_write_back(); }), static_cast<int>(c.code));
    EXPECT_EQ(s.directory.is_open(), c.open_at_raise);
    EXPECT_EQ(s.disk.open_files, c.open_at_raise ? 1 : 0);
    // What the failure handler does: close every open file.
    EXPECT_NO_THROW(s.directory.close());
    EXPECT_EQ(s.disk.open_files, 0);
    EXPECT_EQ(s.directory.state(), c.state);

    // When the creation failed, no file may be left behind, and there are no records to compare.
    if (!before) {
      EXPECT_FALSE(s.disk.contents);
      continue;
    }
    ASSERT_TRUE(s.disk.contents);
    const std::string& after = *s.disk.contents;
    ASSERT_EQ(after.size(), before->size());
    const std::string trailing = record_of(*before, 64).substr(kImageSize);
    for (int r = 1; r <= kRecordCount; ++r) {
      // With 0 records written no record qualifies, and with 60 records 5 to 64 do. Records 1 to 4
      // must keep their old bytes in each case.
      const bool rewritten = r >= 5 && r - 4 <= c.records_written;
      const std::string expected =
          rewritten ? as_moved(s.entries).slot(r - 4) + trailing : record_of(*before, r);
      EXPECT_EQ(record_of(after, r), expected) << "record " << r;
    }
    EXPECT_EQ(after.substr(kDirectorySize), before->substr(kDirectorySize));
  }
}

}  // namespace
}  // namespace directory
