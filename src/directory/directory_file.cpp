// The file steps on "KORVENT.DIR": open, check header, read record, the two loads, the two
// writes and close, all through the one record buffer of the open file.
#include "directory/directory_file.h"

#include <cassert>
#include <utility>

#include "trap/failure.h"

namespace directory {

namespace {

constexpr int kFirstEntryRecord = record_of_entry(1);
constexpr int kLastEntryRecord = record_of_entry(kEntryCount);

std::uint64_t offset_of(int r) {
  return static_cast<std::uint64_t>(r - 1) * kRecordSize;
}

}  // namespace

DirectoryFile::DirectoryFile(Disk& disk) : disk_(disk) {}

void DirectoryFile::open(Access access) {
  assert(!is_open() && "the directory is the only file and is opened once at a time");
  state_ = FileState::AsLoaded;
  created_ = false;
  OpenedFile opened = disk_.open(kDirectoryFileName, access);
  file_ = std::move(opened.file);
  created_ = opened.created;
  buffer_.fill(0);
  written_ = false;
  have_loaded_ = false;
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
  for (int r = kFirstEntryRecord; r <= kLastEntryRecord; ++r) {
    read_record(r);
    remember_loaded(r);
    entries.slot(r - kFirstEntryRecord + 1) = read_text(buffer_, field::kImage);
  }
}

int DirectoryFile::load_non_blank_entries(EntryTable& entries) {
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

// The first write of a write-back reserves room for the whole directory, so that a full disk
// fails before any record has changed rather than half-way through. A full disk closes the
// file before the failure goes on.
void DirectoryFile::write_record(int r) {
  assert(is_open());
  assert(r >= kFirstEntryRecord && r <= kLastEntryRecord && "records 1 to 4 are never written");
  try {
    if (!written_) file_->reserve(kDirectorySize);
    try {
      state_ = FileState::Unknown;  // until the write-back is in the file or undone
      file_->write_at(offset_of(r), buffer_);
    } catch (const trap::Failure&) {
      if (restore_loaded(r)) state_ = FileState::AsLoaded;
      written_ = false;  // the undo has flushed what it could: closing adds nothing
      throw;
    }
    written_ = true;
  } catch (const trap::Failure& failure) {
    if (failure.code() == static_cast<int>(trap::FailureCode::DiskFull)) file_.reset();
    throw;
  }
}

// Records are written in ascending order, so the write-back has touched records 5 to
// `last_record` (the last one perhaps in part). Records that lay beyond the end of a short file
// come back as zero records, which read the same. A disk that fails again ends the attempt.
// True when every record touched has its loaded bytes back on the disk.
bool DirectoryFile::restore_loaded(int last_record) noexcept {
  if (!have_loaded_) return false;
  try {
    for (int r = kFirstEntryRecord; r <= last_record; ++r) {
      file_->write_at(offset_of(r), loaded_[static_cast<std::size_t>(r - kFirstEntryRecord)]);
    }
    file_->flush();
  } catch (const trap::Failure&) {
    // Nothing more can be done for the file; the first failure is the one that counts.
    return false;
  }
  return true;
}

// The handle is let go before anything can fail, so a failing flush or close still leaves the
// file closed and a second close does nothing.
void DirectoryFile::close() {
  if (!is_open()) return;
  std::unique_ptr<DiskFile> file = std::exchange(file_, nullptr);
  const bool flush_first = std::exchange(written_, false);
  buffer_.fill(0);
  if (flush_first) {
    file->flush();
    state_ = FileState::Written;
  }
  file->close();
}

}  // namespace directory
