// The file steps on "KORVENT.DIR": open, check header, read record, the loads through the one
// record buffer of the open file, the write-back of all sixty entry records, and close.
#include "directory/directory_file.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "directory/journal.h"
#include "trap/failure.h"

namespace directory {

namespace {

constexpr int kFirstEntryRecord = record_of_entry(1);

constexpr std::size_t kEntryBytes = static_cast<std::size_t>(kEntryCount) * kRecordSize;

std::uint64_t offset_of(int r) {
  return static_cast<std::uint64_t>(r - 1) * kRecordSize;
}

// Another instance holds a lock in the way. The nearest code of the disk system: a file that
// another program has locked is refused as access denied, which this program knows as code 70.
trap::Failure in_use(const std::string& name, std::optional<std::int64_t> holder) {
  std::string reason = name + ": in use by another korvent-reorg";
  if (holder) reason += ", process " + std::to_string(*holder);
  return trap::Failure(trap::FailureCode::DiskWriteProtect, reason);
}

// Something under the journal's name that is not this file's journal: a write-back could not
// be made whole beside it, and it is never played back. The nearest code: the disk holds what
// the program cannot use.
trap::Failure journal_refused(const std::string& journal, const std::string& why) {
  return trap::Failure(trap::FailureCode::DiskMediaError,
                       journal + " " + why + ": it is not played back, and left as it is");
}

}  // namespace

DirectoryFile::DirectoryFile(Disk& disk) : disk_(disk) {}

// The lock is held from opening until the file is closed: the writer's intent for the
// operations that write the file back, shared for the listing, which only reads. A lock refused
// closes the file again and fails the opening step; so does, for writing, a journal left alone.
void DirectoryFile::open(Access access) {
  assert(!is_open() && "the directory is the only file and is opened once at a time");
  created_ = false;
  removed_ = false;
  kept_out_ = false;
  opened_ = false;
  have_loaded_ = false;
  rebase_ = nullptr;
  write_back_.reset();
  Settled settled;
  try {
    settled = open_and_settle(disk_, kDirectoryFileName, access, patience_);
  } catch (const std::bad_alloc&) {
    throw trap::out_of_memory();
  }
  switch (settled.recovery) {
    case Recovery::NoDirectory:
      return;  // nothing there, and nothing made: the file stays closed
    case Recovery::InUse:
      // Another instance holds it, so a file this opening made is theirs to keep.
      throw in_use(settled.name, settled.holder);
    case Recovery::LeftAlone:
    case Recovery::NoLocks:
      if (access == Access::ReadWrite) {
        if (settled.created && settled.file->remove_if_empty()) removed_ = true;
        throw journal_refused(settled.journal, settled.why);
      }
      break;
    default:
      break;
  }
  file_ = std::move(settled.file);
  created_ = settled.created;
  opened_ = true;
  buffer_.fill(0);
}

bool DirectoryFile::check_header() {
  read_record(kHeaderRecord);
  return has_marker(buffer_);
}

bool DirectoryFile::remove_if_created() {
  if (!is_open() || !created_ || !file_->remove_if_empty()) return false;
  created_ = false;
  removed_ = true;
  return true;
}

// Never an end of file: whatever the file does not hold reads as zero bytes.
void DirectoryFile::read_record(int r) {
  assert(is_open());
  assert(r >= kHeaderRecord && r <= kRecordCount);
  buffer_.fill(0);
  file_->read_at(offset_of(r), buffer_);
}

// Records 5-64 lie side by side: one read brings them all, zero bytes where the file ends, and
// the loads then take them record by record through the buffer as the record reads would.
void DirectoryFile::read_entry_records() {
  loaded_size_ = file_->size();
  std::vector<std::uint8_t> bytes(kEntryBytes, 0);
  file_->read_at(offset_of(kFirstEntryRecord), bytes);
  for (std::size_t i = 0; i < loaded_.size(); ++i) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * kRecordSize), kRecordSize,
                loaded_[i].begin());
  }
  have_loaded_ = true;
}

void DirectoryFile::load_all_entries(EntryTable& entries) {
  have_loaded_ = false;
  read_entry_records();
  for (std::size_t i = 0; i < loaded_.size(); ++i) {
    buffer_ = loaded_[i];
    entries.slot(static_cast<int>(i) + 1) = read_text(buffer_, field::kImage);
  }
}

int DirectoryFile::load_non_blank_entries(EntryTable& entries) {
  have_loaded_ = false;
  read_entry_records();
  int count = 0;
  for (const Record& record : loaded_) {
    buffer_ = record;
    if (is_blank_entry(read_text(buffer_, field::kPrefix))) continue;
    ++count;
    entries.slot(count) = read_text(buffer_, field::kImage);
  }
  return count;
}

const EntryRecords& DirectoryFile::load_records() {
  have_loaded_ = false;
  read_entry_records();
  buffer_ = loaded_.back();  // as after the loads: the buffer holds record 64
  return loaded_;
}

const EntryRecords& DirectoryFile::loaded_records() const {
  assert(have_loaded_ && "the records are known once a load has read them");
  return loaded_;
}

// Records the file already holds, each byte as loaded and the file long enough to hold them all,
// would change nothing but the file's times: no journal is made and nothing is written.
void DirectoryFile::write_back(const EntryRecords& records) {
  assert(is_open());
  assert(!write_back_ && "one write-back per opening");
  try {
    if (!have_loaded_) read_entry_records();
    if (records == loaded_ && loaded_size_ >= kDirectorySize) return;
    write_back_.emplace(disk_, *file_, loaded_, loaded_size_);
    take_file_alone();
    write_back_->write(records, rebase_);
  } catch (const trap::Failure& failure) {
    if (failure.code() == static_cast<int>(trap::FailureCode::DiskFull)) file_.reset();
    throw;
  }
}

// Readers read beside the writer's intent until here; the write-back keeps them out until the
// file is closed. Readers already reading are waited for, briefly, while new ones are kept out;
// those that stay longer make the write-back write nothing. A file system without locks is
// written unlocked, as it was opened.
void DirectoryFile::take_file_alone() {
  const LockOutcome got = file_->set_lock(LockLevel::Exclusive, patience_.for_brief_hold());
  if (got.result != LockOutcome::Result::Busy) return;
  kept_out_ = true;
  throw in_use(file_->name(), got.holder);
}

// The handle is let go before anything can fail, so a failing flush or close still leaves the
// file closed and a second close does nothing. A write-back counts as done only once its records
// are on the disk and its journal is gone; the journal is let go of before the lock goes with
// the file.
void DirectoryFile::close() {
  if (!is_open()) return;
  // A file this opening made and nothing wrote goes again, whatever the operation and however
  // it ended (the listing's last line, a printer failure), so that a folder without a
  // directory is left as it was found.
  if (!write_back_) remove_if_created();
  std::unique_ptr<DiskFile> file = std::exchange(file_, nullptr);
  buffer_.fill(0);
  rebase_ = nullptr;  // the operation's, which may not outlive it
  if (write_back_) write_back_->finish();
  file->close();
}

FileState DirectoryFile::state() const {
  if (removed_) return FileState::Removed;
  if (kept_out_) return FileState::KeptOut;
  if (!write_back_) return FileState::AsLoaded;
  switch (write_back_->stage()) {
    case WriteBack::Stage::Loaded:
    case WriteBack::Stage::Undone:
      return FileState::AsLoaded;
    case WriteBack::Stage::Refused:
      return FileState::OtherProgramsVersion;
    case WriteBack::Stage::JournalWritten:
    case WriteBack::Stage::RecordsInPlace:
    case WriteBack::Stage::LeftToJournal:
      return FileState::PutBackAtStart;
    case WriteBack::Stage::Unsynced:
      return FileState::WrittenNotSynced;
    case WriteBack::Stage::Unsettled:
      return FileState::Unknown;
    case WriteBack::Stage::Synced:
    case WriteBack::Stage::JournalRemoved:
      return FileState::Written;
  }
  return FileState::Unknown;
}

}  // namespace directory
