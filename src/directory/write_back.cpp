// The write-back's road: the change guard, the room, the journal, the records in place, the sync
// and the journal let go of; and the undo when a step fails on the way.
#include "directory/write_back.h"

#include <algorithm>
#include <cassert>
#include <span>
#include <utility>
#include <vector>

#include "directory/journal.h"
#include "trap/failure.h"

namespace directory {

namespace {

constexpr int kFirstEntryRecord = record_of_entry(1);

std::uint64_t offset_of(int r) {
  return static_cast<std::uint64_t>(r - 1) * kRecordSize;
}

std::uint64_t offset_of_index(std::size_t i) {
  return offset_of(kFirstEntryRecord + static_cast<int>(i));
}

// Another program replaced, deleted or wrote the file since it was loaded. The nearest code:
// the disk no longer holds what was read from it, a fault of the medium as the program sees it.
trap::Failure changed_by_another(const std::string& name) {
  return trap::Failure(trap::FailureCode::DiskMediaError,
                       name + " was changed by another program since it was read");
}

}  // namespace

// Every arrow of the diagram goes through here, so a debug build checks each one as it is taken.
void WriteBack::move_to(Stage next) {
  const Stage from = stage_;
  stage_ = next;
  assert_state(from);
}

#ifdef NDEBUG
void WriteBack::assert_state(Stage) const {}
#else
// The arrow from `from` to the state now is one of the diagram's, and the state keeps the
// invariants as far as the write-back itself can see them: no journal before JournalWritten, and
// none made on the road that writes nothing (1, 5); a journal from then on (1), made after
// records 1-4 were read for it (2).
void WriteBack::assert_state(Stage from) const {
  const auto arrow = [&](Stage a, Stage b) { return from == a && stage_ == b; };
  const bool drawn =
      arrow(Stage::Loaded, Stage::JournalWritten) || arrow(Stage::Loaded, Stage::Refused) ||
      arrow(Stage::JournalWritten, Stage::RecordsInPlace) ||
      arrow(Stage::RecordsInPlace, Stage::Synced) || arrow(Stage::Synced, Stage::JournalRemoved) ||
      arrow(Stage::RecordsInPlace, Stage::Undone) ||
      arrow(Stage::RecordsInPlace, Stage::LeftToJournal) ||
      arrow(Stage::RecordsInPlace, Stage::Unsynced) ||
      arrow(Stage::RecordsInPlace, Stage::Unsettled);
  assert(drawn && "every arrow of the write-back is one of its diagram's");
  const bool journal_made = journal_inode_ != 0 || journal_device_ != 0;
  switch (stage_) {
    case Stage::Loaded:
    case Stage::Refused:
      assert(!journal_made && "nothing is made on the road that writes nothing");
      break;
    case Stage::JournalWritten:
    case Stage::RecordsInPlace:
    case Stage::Synced:
    case Stage::JournalRemoved:
    case Stage::Undone:
    case Stage::LeftToJournal:
    case Stage::Unsynced:
    case Stage::Unsettled:
      assert(journal_made && "no record is written in place before the journal is whole");
      assert(head_.size() == kHeadSize && "the journal keeps records 1-4 as read");
      break;
  }
}
#endif

WriteBack::WriteBack(Disk& disk, DiskFile& file, const EntryRecords& loaded,
                     std::uint64_t loaded_size)
    : disk_(disk),
      file_(file),
      loaded_(loaded),
      loaded_size_(loaded_size),
      held_(kEntriesSize, Held::Loaded) {}

void WriteBack::write(const EntryRecords& records, const Rebase& rebase) {
  assert(stage_ == Stage::Loaded && "a write-back writes once");
  records_ = records;
  guard(rebase);
  const std::vector<int> changed = changed_records(loaded_, records_, loaded_size_);
  if (changed.empty()) return;  // the file holds every record already: nothing is written
  first_changed_ = changed.front();
  last_changed_ = changed.back();
  // A full disk fails here, before anything changed, rather than half-way through.
  file_.reserve(kDirectorySize);
  write_journal();
  // The changed records and those between them lie side by side: one write puts them in place.
  const std::vector<std::uint8_t> bytes = span_of(records_);
  move_to(Stage::RecordsInPlace);
  try {
    put(offset_of(first_changed_), bytes, Held::New);
  } catch (const trap::Failure&) {
    undo();
    throw;
  }
}

// The records from the first changed one to the last, as `records` has them.
std::vector<std::uint8_t> WriteBack::span_of(const EntryRecords& records) const {
  std::vector<std::uint8_t> bytes;
  for (int r = first_changed_; r <= last_changed_; ++r) {
    const Record& record = records[static_cast<std::size_t>(r - kFirstEntryRecord)];
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

// The name must still lead to the file that was loaded, and the file must hold the entry records
// as they were loaded and still be an initialised directory, or another program's change would
// be written over. Records 1-4 are read with them, for the journal and the marker; the rebase
// decides on what that one read found.
void WriteBack::guard(const Rebase& rebase) {
  const bool same_file = file_.still_named();
  identity_ = file_.identity();
  generation_ = file_.generation().value_or(0);
  DirectoryImage now;
  now.size = identity_.size;
  std::string bytes(static_cast<std::size_t>(kDirectorySize), '\0');
  file_.read_at(0, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()});
  head_ = bytes.substr(0, kHeadSize);
  std::copy_n(bytes.begin(), kRecordSize, now.header.begin());
  for (std::size_t i = 0; i < now.entries.size(); ++i) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset_of_index(i)), kRecordSize,
                now.entries[i].begin());
  }
  const bool same_length =
      std::min(now.size, kDirectorySize) == std::min(loaded_size_, kDirectorySize);
  if (same_file && same_length && now.entries == loaded_ && has_marker(now.header)) return;
  if (same_file && rebase) {
    if (std::optional<EntryRecords> instead = rebase({loaded_, loaded_size_}, now)) {
      loaded_ = now.entries;
      loaded_size_ = now.size;
      records_ = *instead;
      return;
    }
  }
  move_to(Stage::Refused);
  throw changed_by_another(file_.name());
}

// The journal is made with the directory file's owner and permission bits, so it is no more
// readable than the entries it keeps already are.
void WriteBack::write_journal() {
  assert(stage_ == Stage::Loaded);
  JournalImage image = journal_of(identity_, loaded_size_, head_, loaded_, records_);
  image.generation = generation_;
  const std::string bytes = encode_journal(image);
  const FileIdentity made = disk_.write_file_durably(
      journal_name(file_.real_name()),
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, identity_.ownership);
  journal_device_ = made.device;
  journal_inode_ = made.inode;
  move_to(Stage::JournalWritten);
}

// The span written gets its loaded bytes back, in one write too, only as far as the file reached
// when it was loaded, and a file that was shorter is cut back to its length. A disk that fails
// again ends the attempt, and the journal stays for the next opening, which finds what the file
// then holds; the stage says what that can be.
void WriteBack::undo() noexcept {
  assert(stage_ == Stage::RecordsInPlace && "only records written in place are undone");
  try {
    std::vector<std::uint8_t> bytes = span_of(loaded_);
    const std::uint64_t start = offset_of(first_changed_);
    bytes.resize(static_cast<std::size_t>(
        std::min<std::uint64_t>(bytes.size(), loaded_size_ > start ? loaded_size_ - start : 0)));
    if (!bytes.empty()) put(start, bytes, Held::Loaded);
    if (loaded_size_ < kDirectorySize && file_.size() != loaded_size_) {
      try {
        file_.truncate(loaded_size_);
      } catch (const trap::Failure&) {
        mark(loaded_size_, kDirectorySize, Held::Loaded, false);
        throw;
      }
      mark(loaded_size_, kDirectorySize, Held::Loaded, true);
    }
    file_.flush();
  } catch (const trap::Failure&) {
    // Nothing more can be done for the file now; the first failure is the one that counts.
    switch (holds()) {
      case Holds::AllNew:
        move_to(Stage::Unsynced);
        break;
      case Holds::SomeLoaded:
        move_to(Stage::LeftToJournal);
        break;
      case Holds::Unknown:
        move_to(Stage::Unsettled);
        break;
    }
    return;
  }
  // The undo is on the disk; a journal that cannot be let go of would only put back the bytes
  // the file already holds.
  let_go_of_journal(disk_, journal_name(file_.real_name()), journal_device_, journal_inode_);
  move_to(Stage::Undone);
}

void WriteBack::put(std::uint64_t offset, std::span<const std::uint8_t> bytes, Held value) {
  try {
    file_.write_at(offset, bytes);
  } catch (const trap::Failure&) {
    mark(offset, offset + bytes.size(), value, false);
    throw;
  }
  mark(offset, offset + bytes.size(), value, true);
}

// Bytes from `begin` to `end` in the file were given `value`: they hold it when the call `reached`
// them all, and otherwise either it or what they held before.
void WriteBack::mark(std::uint64_t begin, std::uint64_t end, Held value, bool reached) {
  for (std::uint64_t p = std::max(begin, kEntriesOffset); p < std::min(end, kDirectorySize); ++p) {
    Held& held = held_[static_cast<std::size_t>(p - kEntriesOffset)];
    held = reached || held == value ? value : Held::Either;
  }
}

// Only a byte in which the loaded and the new records differ tells them apart; past the loaded
// length every byte does, the file having held none there.
WriteBack::Holds WriteBack::holds() const {
  bool unknown = false;
  for (std::size_t i = 0; i < held_.size(); ++i) {
    const std::size_t at = i / kRecordSize;
    const std::size_t in = i % kRecordSize;
    const bool differs = kEntriesOffset + i >= loaded_size_ || loaded_[at][in] != records_[at][in];
    if (!differs) continue;
    if (held_[i] == Held::Loaded) return Holds::SomeLoaded;
    unknown = unknown || held_[i] == Held::Either;
  }
  return unknown ? Holds::Unknown : Holds::AllNew;
}

// With the journal's name gone the write-back stands, even if the folder cannot be put on the
// disk now: a power cut might bring the journal back, and it would find every record written,
// and keep them. The same holds for a journal that can be neither removed nor emptied.
void WriteBack::finish() {
  if (stage_ != Stage::RecordsInPlace) return;
  try {
    file_.flush();
  } catch (const trap::Failure&) {
    undo();
    throw;
  }
  move_to(Stage::Synced);
  // From here on no journal of an earlier write-back is this file's.
  try {
    file_.set_generation(generation_ + 1);
  } catch (const trap::Failure&) {
    // A file system that cannot keep the generation leaves that binding out, and only that.
  }
  const std::string journal = journal_name(file_.real_name());
  assert(stage_ == Stage::Synced);
  try {
    tell_of_stranger(disk_, journal, disk_.remove_file(journal, journal_device_, journal_inode_));
  } catch (const trap::Failure& removal) {
    try {
      disk_.empty_file(journal, journal_device_, journal_inode_);
    } catch (const trap::Failure&) {
      throw removal;
    }
    move_to(Stage::JournalRemoved);
    return;
  }
  move_to(Stage::JournalRemoved);
  disk_.sync_folder(journal);
}

}  // namespace directory
