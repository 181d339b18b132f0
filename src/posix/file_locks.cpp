// The lock levels of the directory file as moves between byte-range locks, each tried again in
// short steps until it is had or the patience given runs out.
#include "posix/file_locks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <optional>
#include <thread>
#include <utility>

#include "posix/retry.h"

namespace platform {
namespace {

using directory::LockLevel;
using directory::LockOutcome;
using Clock = std::chrono::steady_clock;
using namespace lock_range;

constexpr auto kFirstPause = std::chrono::milliseconds(5);
constexpr auto kLongestPause = std::chrono::milliseconds(50);

// One F_OFD_SETLK on [start, start + length); 0, or its errno. A length of 0 is the whole file.
int set_range(int fd, short type, std::int64_t start, std::int64_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(start);
  range.l_len = static_cast<off_t>(length);
  range.l_pid = 0;  // as OFD locks want it
  return retry_on_eintr([&] { return ::fcntl(fd, F_OFD_SETLK, &range); }) == 0 ? 0 : errno;
}

bool in_the_way(int error) {
  return error == EAGAIN || error == EACCES;
}

// A file system without locks (NFS without its lock manager, some FUSE ones), or a kernel without
// OFD locks.
bool no_locks_here(int error) {
  return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP;
}

std::optional<std::int64_t> own_pid_byte(std::int64_t room) {
  const std::int64_t pid = ::getpid();
  if (pid <= 0 || pid >= kPidRoom) return std::nullopt;
  return room + pid;
}

// Marks this opening in `room` at its process number; a mark that cannot be made only leaves the
// opening unnamed.
void mark_in(int fd, std::int64_t room) {
  if (const std::optional<std::int64_t> at = own_pid_byte(room)) set_range(fd, F_RDLCK, *at, 1);
}

void unmark_in(int fd, std::int64_t room) {
  if (const std::optional<std::int64_t> at = own_pid_byte(room)) set_range(fd, F_UNLCK, *at, 1);
}

// The process marked in `room` by another opening, if any opening has marked itself there.
std::optional<std::int64_t> holder_in(int fd, std::int64_t room) {
  struct flock probe {};
  probe.l_type = F_WRLCK;  // anything there stands in the way of a write lock
  probe.l_whence = SEEK_SET;
  probe.l_start = static_cast<off_t>(room);
  probe.l_len = static_cast<off_t>(kPidRoom);
  if (retry_on_eintr([&] { return ::fcntl(fd, F_OFD_GETLK, &probe); }) != 0) return std::nullopt;
  if (probe.l_type == F_UNLCK) return std::nullopt;
  const std::int64_t pid = static_cast<std::int64_t>(probe.l_start) - room;
  if (pid <= 0 || pid >= kPidRoom) return std::nullopt;
  return pid;
}

LockMove busy(std::optional<std::int64_t> holder) {
  return {{LockOutcome::Result::Busy, holder}, 0};
}

}  // namespace

FileLocks::FileLocks(int fd, std::function<bool()> stop_waiting)
    : fd_(fd), stop_waiting_(std::move(stop_waiting)) {}

LockMove FileLocks::move_to(LockLevel level, std::chrono::milliseconds patience) {
  if (unavailable_) return {{LockOutcome::Result::Unavailable, std::nullopt}, 0};
  if (level == level_) return done(level);
  const Clock::time_point deadline = Clock::now() + patience;
  switch (level) {
    case LockLevel::None:
      return let_go();
    case LockLevel::Shared:
      if (level_ == LockLevel::Exclusive) return exclusive_to_shared();
      assert(level_ == LockLevel::None && "a writer's intent is let go of, not turned to reading");
      return take_shared(deadline);
    case LockLevel::Intent:
      if (level_ == LockLevel::Exclusive) return exclusive_to_intent();
      assert(level_ == LockLevel::None && "a reader lets go before it means to write");
      return take_intent(deadline);
    case LockLevel::Exclusive:
      assert(level_ == LockLevel::Intent && "only a writer's intent becomes the write-back's");
      return take_exclusive(deadline);
  }
  return done(level_);
}

// Tries `attempt` (0 or an errno; it undoes its own part when it fails) until it is had, fails
// for another reason, or the deadline passes; the pauses grow from 5 to 50 ms.
template <typename Attempt>
int FileLocks::keep_trying(Attempt attempt, Clock::time_point deadline) {
  auto pause = std::chrono::duration_cast<Clock::duration>(kFirstPause);
  for (;;) {
    const int error = attempt();
    if (!in_the_way(error)) return error;
    const Clock::time_point now = Clock::now();
    if (now >= deadline || (stop_waiting_ && stop_waiting_())) return error;
    std::this_thread::sleep_for(std::min(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::duration_cast<Clock::duration>(kLongestPause));
  }
}

// The pending byte with the records: a write-back that has announced itself holds it, and a
// reader keeps away until it is over. The byte is held only for the moment the records are
// taken, in the same call.
LockMove FileLocks::take_shared(Clock::time_point deadline) {
  const int error = keep_trying(
      [this] {
        const int taken = set_range(fd_, F_RDLCK, kRecords, kRecordsLength + 1);
        if (taken == 0) set_range(fd_, F_UNLCK, kPending, 1);
        return taken;
      },
      deadline);
  if (in_the_way(error)) return busy(holder_in(fd_, kWriterPids));
  if (error != 0) return failed(error);
  mark_in(fd_, kReaderPids);
  return done(LockLevel::Shared);
}

LockMove FileLocks::take_intent(Clock::time_point deadline) {
  const int error = keep_trying([this] { return set_range(fd_, F_WRLCK, kIntent, 1); }, deadline);
  if (in_the_way(error)) return busy(holder_in(fd_, kWriterPids));
  if (error != 0) return failed(error);
  mark_in(fd_, kWriterPids);
  return done(LockLevel::Intent);
}

// Once the pending byte is held no new reader comes in; those already reading finish within the
// patience, or the write-back gives up and lets new readers in again.
LockMove FileLocks::take_exclusive(Clock::time_point deadline) {
  // Nobody in the way, the usual case: both at once.
  if (set_range(fd_, F_WRLCK, kRecords, kRecordsLength + 1) == 0) return done(LockLevel::Exclusive);
  int error = keep_trying([this] { return set_range(fd_, F_WRLCK, kPending, 1); }, deadline);
  if (error == 0) {
    error =
        keep_trying([this] { return set_range(fd_, F_WRLCK, kRecords, kRecordsLength); }, deadline);
    if (error != 0) set_range(fd_, F_UNLCK, kPending, 1);
  }
  if (in_the_way(error)) return busy(holder_in(fd_, kReaderPids));
  if (error != 0) return failed(error);
  return done(LockLevel::Exclusive);
}

LockMove FileLocks::exclusive_to_intent() {
  if (const int error = set_range(fd_, F_UNLCK, kRecords, kRecordsLength + 1); error != 0) {
    return failed(error);
  }
  return done(LockLevel::Intent);
}

// The records' range turns from exclusive to shared in one call, so no writer comes between.
LockMove FileLocks::exclusive_to_shared() {
  if (const int error = set_range(fd_, F_RDLCK, kRecords, kRecordsLength); error != 0) {
    return failed(error);
  }
  set_range(fd_, F_UNLCK, kPending, 1);
  set_range(fd_, F_UNLCK, kIntent, 1);
  unmark_in(fd_, kWriterPids);
  mark_in(fd_, kReaderPids);
  return done(LockLevel::Shared);
}

LockMove FileLocks::let_go() {
  if (const int error = set_range(fd_, F_UNLCK, 0, 0); error != 0) return failed(error);
  return done(LockLevel::None);
}

LockMove FileLocks::done(LockLevel level) {
  level_ = level;
  return {{LockOutcome::Result::Held, std::nullopt}, 0};
}

// A file system without locks is used unlocked from then on; whatever was taken is let go.
LockMove FileLocks::failed(int error) {
  if (!no_locks_here(error)) return {{LockOutcome::Result::Busy, std::nullopt}, error};
  set_range(fd_, F_UNLCK, 0, 0);
  unavailable_ = true;
  level_ = LockLevel::None;
  return {{LockOutcome::Result::Unavailable, std::nullopt}, 0};
}

}  // namespace platform
