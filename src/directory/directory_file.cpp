// The file steps on "KORVENT.DIR": open, check header, read record, the two loads, the two
// writes and close, all through the one record buffer of the open file.
#include "directory/directory_file.h"

#include <cassert>
#include <new>
#include <utility>

#include "console/output.h"
#include "trap/failure.h"

namespace directory {

namespace {

constexpr int kFirstEntryRecord = record_of_entry(1);
constexpr int kLastEntryRecord = record_of_entry(kEntryCount);

std::uint64_t offset_of(int r) {
  return static_cast<std::uint64_t>(r - 1) * kRecordSize;
}

}  // namespace

DirectoryFile::DirectoryFile(Disk& disk, console::Console& console, trap::Trap& trap)
    : disk_(disk), console_(console), trap_(trap) {}

void DirectoryFile::open() {
  assert(!is_open() && "the directory is the only file and is opened once at a time");
  try {
    file_ = disk_.open_or_create(kDirectoryFileName);
  } catch (const std::bad_alloc&) {
    throw trap::Failure(trap::FailureCode::OutOfMemory);
  }
  buffer_.fill(0);
  written_ = false;
  have_loaded_ = false;
}

void DirectoryFile::check_header(trap::Label ending) {
  read_record(kHeaderRecord);
  if (has_marker(buffer_)) return;
  trap_.enter(ending);
  console_.sound_bell();
  console::write_text(console_.screen(), "KORVENT.DIR not initialized.", true);
  close();
  throw trap::ProgramEnd{};
}

void DirectoryFile::open_and_check(trap::Label ending) {
  open();
  check_header(ending);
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
      file_->write_at(offset_of(r), buffer_);
    } catch (const trap::Failure&) {
      restore_loaded(r);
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
void DirectoryFile::restore_loaded(int last_record) noexcept {
  if (!have_loaded_) return;
  try {
    for (int r = kFirstEntryRecord; r <= last_record; ++r) {
      file_->write_at(offset_of(r), loaded_[static_cast<std::size_t>(r - kFirstEntryRecord)]);
    }
    file_->flush();
  } catch (const trap::Failure&) {
    // Nothing more can be done for the file; the first failure is the one that counts.
  }
}

// The handle is let go before anything can fail, so a failing flush or close still leaves the
// file closed and a second close does nothing.
void DirectoryFile::close() {
  if (!is_open()) return;
  std::unique_ptr<DiskFile> file = std::exchange(file_, nullptr);
  const bool flush_first = std::exchange(written_, false);
  buffer_.fill(0);
  if (flush_first) file->flush();
  file->close();
}

}  // namespace directory
