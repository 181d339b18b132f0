// The directory's locks as byte ranges of open-file-description locks (F_OFD_SETLK), after a
// pager's: readers share the records' range; a writer's intent is a byte of its own, so readers
// read on beside it; the write-back takes the records' range for itself, announcing itself first
// on the pending byte so that new readers wait and the readers already there drain.
//
//   RANGE                       WHO                 LOCK
//   records 1-64 (0-8191)       readers             shared, while they read
//                               the write-back      exclusive, while it writes
//   pending byte (8192)         a reader            shared, for the moment it takes the records
//                               the write-back      exclusive, from before it takes the records
//   intent byte (8193)          a writer            exclusive, from its opening to its close
//   1.25 GiB + pid              the intent's holder shared, so that it can be named
//   1.375 GiB + pid             each reader         shared, so that it can be named
//
// The pending byte follows the records, so that one call takes both when nobody is in the way.
// Every lock lies below 2 GiB, where NFS's lock manager still takes them, and every one but the
// records' past the data. An
// OFD lock tells no process (F_OFD_GETLK gives -1), so each holder also locks the byte at its
// process number in a room of its own, and a lock in the way is named by finding one there.
// There is no deadlock detection for OFD locks: nothing ever waits blocked, only tries again.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "directory/disk.h"

namespace platform {

namespace lock_range {
inline constexpr std::int64_t kRecords = 0;
inline constexpr std::int64_t kRecordsLength = 8192;
inline constexpr std::int64_t kPending = kRecords + kRecordsLength;
inline constexpr std::int64_t kIntent = kPending + 1;
inline constexpr std::int64_t kPidRoom = std::int64_t{1} << 27;  // more than any process number
inline constexpr std::int64_t kWriterPids = (std::int64_t{1} << 30) + (std::int64_t{1} << 28);
inline constexpr std::int64_t kReaderPids = kWriterPids + kPidRoom;
static_assert(kReaderPids + kPidRoom < (std::int64_t{1} << 31), "below 2 GiB");
}  // namespace lock_range

// What a move of the lock came to: the outcome, or the errno of a call that failed otherwise.
struct LockMove {
  directory::LockOutcome outcome;
  int error = 0;
};

// The locks of one open file description.
class FileLocks {
 public:
  // `stop_waiting` is asked between two tries: true gives up at once (a request to stop came).
  FileLocks(int fd, std::function<bool()> stop_waiting);

  LockMove move_to(directory::LockLevel level, std::chrono::milliseconds patience);
  directory::LockLevel level() const { return level_; }

 private:
  LockMove take_shared(std::chrono::steady_clock::time_point deadline);
  LockMove take_intent(std::chrono::steady_clock::time_point deadline);
  LockMove take_exclusive(std::chrono::steady_clock::time_point deadline);
  LockMove exclusive_to_intent();
  LockMove exclusive_to_shared();
  LockMove let_go();
  LockMove done(directory::LockLevel level);
  LockMove failed(int error);
  template <typename Attempt>
  int keep_trying(Attempt attempt, std::chrono::steady_clock::time_point deadline);

  int fd_;
  std::function<bool()> stop_waiting_;
  directory::LockLevel level_ = directory::LockLevel::None;
  bool unavailable_ = false;
};

}  // namespace platform
