// The file steps on "KORVENT.DIR": open, check header, read record, the two loads, the two
// writes and close, all through the one record buffer of the open file.
#include "directory/directory_file.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "directory/journal.h"
#include "trap/failure.h"

namespace directory {

namespace {

constexpr int kFirstEntryRecord = record_of_entry(1);
constexpr int kLastEntryRecord = record_of_entry(kEntryCount);

constexpr std::size_t kEntryBytes = static_cast<std::size_t>(kEntryCount) * kRecordSize;

std::uint64_t offset_of(int r) {
  return static_cast<std::uint64_t>(r - 1) * kRecordSize;
}

// Another instance holds the file. The nearest code of the disk system: a file that another
// program has locked is refused as access denied, which this program knows as code 70.
trap::Failure in_use(const std::string& name) {
  return trap::Failure(trap::FailureCode::DiskWriteProtect,
                       name + " is in use by another korvent-reorg");
}

// Another program replaced, deleted or wrote the file since it was loaded. The nearest code:
// the disk no longer holds what was read from it, a fault of the medium as the program sees it.
trap::Failure changed_by_another(const std::string& name) {
  return trap::Failure(trap::FailureCode::DiskMediaError,
                       name + " was changed by another program since it was read");
}

}  // namespace

DirectoryFile::DirectoryFile(Disk& disk) : disk_(disk) {}

// The lock is held from opening until the file is closed: exclusive for the operations that
// write the file back, shared for the listing, which only reads. A lock refused closes the file
// again and fails the opening step.
void DirectoryFile::open(Access access) {
  assert(!is_open() && "the directory is the only file and is opened once at a time");
  state_ = FileState::AsLoaded;
  created_ = false;
  OpenedFile opened;
  try {
    opened = disk_.open(kDirectoryFileName, access);
  } catch (const std::bad_alloc&) {
    throw trap::out_of_memory();
  }
  if (!opened.file) return;  // nothing there, and nothing made: the file stays closed
  // A failure here lets the file go with `opened`; another instance holds it, so a file this
  // opening made is theirs to keep.
  if (!opened.file->try_lock(access == Access::ReadWrite)) throw in_use(opened.file->name());
  file_ = std::move(opened.file);
  created_ = opened.created;
  buffer_.fill(0);
  written_ = false;
  have_loaded_ = false;
  journal_written_ = false;
  state_ = FileState::AsLoaded;
}

bool DirectoryFile::check_header() {
  read_record(kHeaderRecord);
  return has_marker(buffer_);
}

bool DirectoryFile::remove_if_created() {
  if (!is_open() || !created_ || !file_->remove_if_empty()) return false;
  state_ = FileState::Removed;
  return true;
}

// Never an end of file: whatever the file does not hold reads as zero bytes.
void DirectoryFile::read_record(int r) {
  assert(is_open());
  assert(r >= kHeaderRecord && r <= kRecordCount);
  buffer_.fill(0);
  file_->read_at(offset_of(r), buffer_);
}

void DirectoryFile::remember_loaded(int r) {
  loaded_[static_cast<std::size_t>(r - kFirstEntryRecord)] = buffer_;
  have_loaded_ = r == kLastEntryRecord;
}

void DirectoryFile::load_all_entries(EntryTable& entries) {
  loaded_size_ = file_->size();
  for (int r = kFirstEntryRecord; r <= kLastEntryRecord; ++r) {
    read_record(r);
    remember_loaded(r);
    entries.slot(r - kFirstEntryRecord + 1) = read_text(buffer_, field::kImage);
  }
}

int DirectoryFile::load_non_blank_entries(EntryTable& entries) {
  loaded_size_ = file_->size();
  int count = 0;
  for (int r = kFirstEntryRecord; r <= kLastEntryRecord; ++r) {
    read_record(r);
    remember_loaded(r);
    if (is_blank_entry(read_text(buffer_, field::kPrefix))) continue;
    ++count;
    entries.slot(count) = read_text(buffer_, field::kImage);
  }
  return count;
}

void DirectoryFile::write_entry(int n, const EntryTable& entries) {
  assign_text(buffer_, field::kImage, entries.slot(n));
  write_record(record_of_entry(n));
}

void DirectoryFile::write_blank_entry(int n, BlankTemplate blank) {
  apply_blank_template(buffer_, blank);
  write_record(record_of_entry(n));
}

// The first write of a write-back makes the write-back whole before any record changes: the
// file must still be the one loaded, room for the whole directory is reserved (so that a full
// disk fails before anything changed rather than half-way through), and the journal goes on the
// disk. A full disk closes the file before the failure goes on.
void DirectoryFile::write_record(int r) {
  assert(is_open());
  assert(r >= kFirstEntryRecord && r <= kLastEntryRecord && "records 1 to 4 are never written");
  try {
    if (!written_) start_write_back();
    try {
      file_->write_at(offset_of(r), buffer_);
    } catch (const trap::Failure&) {
      written_ = false;  // the undo, or else the journal, accounts for the file from here
      restore_loaded(r);
      throw;
    }
    written_ = true;
  } catch (const trap::Failure& failure) {
    if (failure.code() == static_cast<int>(trap::FailureCode::DiskFull)) file_.reset();
    throw;
  }
}

// The name must still lead to the file that was loaded, and the file must hold the entry
// records as they were loaded, or another program's change would be overwritten. Without a
// load before, the records as they are now count as loaded.
void DirectoryFile::start_write_back() {
  std::vector<std::uint8_t> now(kEntryBytes, 0);
  const bool same_file = file_->still_named();
  const std::uint64_t size_now = file_->size();
  file_->read_at(offset_of(kFirstEntryRecord), now);
  if (!have_loaded_) {
    loaded_size_ = size_now;
    for (int i = 0; i < kEntryCount; ++i) {
      std::copy_n(
          now.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) * kRecordSize),
          kRecordSize, loaded_[static_cast<std::size_t>(i)].begin());
    }
    have_loaded_ = true;
  }
  bool same_bytes = std::min(size_now, kDirectorySize) == std::min(loaded_size_, kDirectorySize);
  for (int i = 0; same_bytes && i < kEntryCount; ++i) {
    const Record& loaded = loaded_[static_cast<std::size_t>(i)];
    same_bytes = std::equal(
        loaded.begin(), loaded.end(),
        now.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) * kRecordSize));
  }
  if (!same_file || !same_bytes) {
    state_ = FileState::OtherProgramsVersion;
    throw changed_by_another(file_->name());
  }
  file_->reserve(kDirectorySize);
  write_journal();
}

// The loaded entry records, cut at the loaded length, and that length. A journal that could
// not be written whole is removed again: nothing has been written in place yet.
void DirectoryFile::write_journal() {
  JournalImage image;
  image.length = loaded_size_;
  image.offset = offset_of(kFirstEntryRecord);
  const std::uint64_t kept = std::min(loaded_size_, kDirectorySize);
  const std::size_t saved = kept > image.offset ? static_cast<std::size_t>(kept - image.offset) : 0;
  for (const Record& record : loaded_) image.bytes.append(record.begin(), record.end());
  image.bytes.resize(saved);
  const std::string bytes = encode_journal(image);
  const std::string name = journal_name(file_->name());
  try {
    disk_.write_file_durably(name,
                             {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  } catch (const trap::Failure&) {
    try {
      disk_.remove_file(name);
    } catch (const trap::Failure&) {
      // A journal cut short is recognised as such at the next start, and removed then.
    }
    throw;
  }
  journal_written_ = true;
}

// Records are written in ascending order, so the write-back has touched records 5 to
// `last_record` (the last one perhaps in part). They get their loaded bytes back, only as far
// as the file reached when it was loaded, and a file that was shorter is cut back to its
// length. A disk that fails again ends the attempt, and the journal stays for the next start.
void DirectoryFile::restore_loaded(int last_record) noexcept {
  if (!have_loaded_) return;
  state_ = FileState::PutBackAtStart;
  try {
    for (int r = kFirstEntryRecord; r <= last_record; ++r) {
      const std::uint64_t start = offset_of(r);
      if (start >= loaded_size_) break;
      const std::size_t length =
          static_cast<std::size_t>(std::min<std::uint64_t>(kRecordSize, loaded_size_ - start));
      file_->write_at(
          start, std::span(loaded_[static_cast<std::size_t>(r - kFirstEntryRecord)]).first(length));
    }
    if (loaded_size_ < kDirectorySize && file_->size() != loaded_size_) {
      file_->truncate(loaded_size_);
    }
    file_->flush();
  } catch (const trap::Failure&) {
    // Nothing more can be done for the file now; the first failure is the one that counts.
    if (!journal_written_) state_ = FileState::Unknown;
    return;
  }
  state_ = FileState::AsLoaded;
  remove_journal_after_undo();
}

// The undo is on the disk; a journal that cannot be removed would only put back the same bytes.
void DirectoryFile::remove_journal_after_undo() noexcept {
  if (!journal_written_) return;
  try {
    const std::string journal = journal_name(file_->name());
    disk_.remove_file(journal);
    journal_written_ = false;
    disk_.sync_folder(journal);
  } catch (const trap::Failure&) {
    // Left for the next start, which plays back the bytes the file already holds.
  }
}

// The handle is let go before anything can fail, so a failing flush or close still leaves the
// file closed and a second close does nothing.
// A write-back counts as done only once its records are on the disk and its journal is gone;
// a failure before that leaves the journal, which puts the loaded directory back at the next
// start. The journal is removed before the lock goes with the file.
void DirectoryFile::close() {
  if (!is_open()) return;
  std::unique_ptr<DiskFile> file = std::exchange(file_, nullptr);
  const bool flush_first = std::exchange(written_, false);
  buffer_.fill(0);
  if (flush_first) {
    state_ = FileState::PutBackAtStart;
    file->flush();
    if (std::exchange(journal_written_, false)) {
      const std::string journal = journal_name(file->name());
      disk_.remove_file(journal);
      // With the journal's name gone the write-back stands, even if the folder cannot be put on
      // the disk now: a power cut might bring the journal back, and it would put the whole
      // loaded directory back, never a mix.
      state_ = FileState::Written;
      disk_.sync_folder(journal);
    }
    state_ = FileState::Written;
  }
  file->close();
}

}  // namespace directory
