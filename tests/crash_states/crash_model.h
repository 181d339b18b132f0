// What a POSIX file system may hold after a power cut, from a record of the calls a program
// made on one folder. A write reaches the disk for sure only once its file is synced (fsync or
// fdatasync, on any descriptor of the file), a file made, removed or renamed only once the
// folder is synced (fsync on the folder); until then each may be kept or lost, in any
// combination, whatever the order the calls came in. A write is kept or lost a block of the file
// at a time (the smallest part a disk writes whole, a sector), so a write across a block
// boundary may be kept in part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "call_log.h"

namespace crash_states {

// The files of a folder: name and bytes.
using Folder = std::map<std::string, std::string>;

inline constexpr std::uint64_t kBlockSize = 512;

// One change a power cut may keep or lose.
struct Change {
  enum class Kind { Write, Resize, Extend, Link, Unlink, Rename };
  Kind kind = Kind::Write;
  std::size_t call = 0;      // the call that made it, counted from 0
  int file = -1;             // the file changed (Write, Resize, Extend) or linked (Link)
  std::uint64_t offset = 0;  // Write: where; Resize and Extend: the length
  std::string bytes;         // Write
  std::string name;          // Link, Unlink, Rename: the name in the folder
  std::string other;         // Rename: the new name
};

class CrashModel {
 public:
  // Follows `calls` from the folder as it was before them. Raises std::runtime_error for a call
  // it cannot follow (one the recorder marked unknown, a file opened without being there).
  CrashModel(Folder before, const std::vector<Call>& calls);

  // Crash points: after the first `point` calls, 0 to calls().size().
  std::size_t calls() const { return call_count_; }
  const std::vector<Change>& changes() const { return changes_; }
  // A change that no power cut can show: a write of the bytes its file held before the calls,
  // where no other change of the record touches them. Kept or lost, the folder reads the same.
  bool inert(std::size_t change) const { return inert_[change]; }

  // The changes made before `point` that a power cut there may still lose.
  std::vector<std::size_t> unsynced(std::size_t point) const;
  // The folder after a power cut at `point` that kept, of the changes not yet synced, those
  // whose index `kept` holds true (indexed like changes()).
  Folder after_power_cut(std::size_t point, const std::vector<bool>& kept) const;
  // The folder when every call has reached the disk.
  Folder after_all() const;

  // The name of the file `file` was first opened or found under, for messages.
  const std::string& first_name(int file) const {
    return first_names_[static_cast<std::size_t>(file)];
  }

 private:
  bool synced(const Change& change, std::size_t point) const;
  bool writes_what_was_there(const Change& change) const;
  void find_inert_changes();

  Folder before_;
  std::vector<std::string> first_names_;     // by file
  std::map<std::string, int> names_before_;  // name -> file, before the calls
  std::vector<Change> changes_;
  std::vector<bool> inert_;  // by change
  // The calls that put each file, and the folder, on the disk; and those that put everything.
  std::vector<std::vector<std::size_t>> file_syncs_;
  std::vector<std::size_t> folder_syncs_;
  std::vector<std::size_t> global_syncs_;
  std::size_t call_count_ = 0;
};

// The choices of changes kept to try at `point`, over the changes not yet synced that are not
// inert: every combination where there are few of them; otherwise all kept, none kept, each file's
// (or the folder's) changes alone kept or alone lost, the first quarter, half and three quarters in
// call order, and a fixed number of combinations drawn by a generator seeded with the changes open,
// so every run tries the same ones.
std::vector<std::vector<bool>> choices_at(const CrashModel& model, std::size_t point);

// A change in words, for a test's message: "write KORVENT.DIR 512+128 (call 17)".
std::string describe(const CrashModel& model, const Change& change);

}  // namespace crash_states
