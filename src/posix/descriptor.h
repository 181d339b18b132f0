// One owner for a file descriptor, and the loops that read and write all of a buffer through one,
// each call retried once more whenever a signal interrupts it.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "posix/retry.h"

namespace platform {

// The descriptor it holds is closed when it goes, unless released first.
class UniqueDescriptor {
 public:
  UniqueDescriptor() = default;
  explicit UniqueDescriptor(int fd) noexcept : fd_(fd) {}
  UniqueDescriptor(UniqueDescriptor&& other) noexcept : fd_(other.release()) {}
  UniqueDescriptor& operator=(UniqueDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueDescriptor(const UniqueDescriptor&) = delete;
  UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;
  ~UniqueDescriptor() { reset(); }

  int get() const noexcept { return fd_; }
  bool is_open() const noexcept { return fd_ >= 0; }
  int release() noexcept { return std::exchange(fd_, -1); }
  // Closes the one it holds, whatever close() reports, and holds `fd` instead.
  void reset(int fd = -1) noexcept;
  // Closes now: 0, or the errno close() reported. The descriptor is gone either way (on Linux
  // even after EINTR, which is therefore no failure).
  int close() noexcept;

 private:
  int fd_ = -1;
};

// open(2), retried while interrupted; the descriptor is not open when the call failed (errno
// tells why). It is never one of the standard streams 0-2: where one of them was closed when the
// program started, the file is moved above them, so that nothing meant for standard input,
// output or error ever reaches a file the program opened.
UniqueDescriptor open_descriptor(const std::string& path, int flags, mode_t mode = 0);
// `fd` itself when it is above 2, else a duplicate above 2 (with O_CLOEXEC when `close_on_exec`),
// the original closed; -1 with errno when no duplicate can be made.
int above_standard_streams(int fd, bool close_on_exec) noexcept;

// A write that takes no byte of a non-empty buffer and names no error leaves the rest unwritten
// for good: it reads as a device with no room left.
inline constexpr int kNothingWrittenError = ENOSPC;

// Carries on writing until `size` bytes are written: `write_some(done)` writes from byte `done`
// on and returns what a write(2) returns. 0 when all were written, else the errno that stopped it.
template <typename WriteSome>
int write_all_by(std::size_t size, WriteSome write_some) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t written = retry_on_eintr([&] { return write_some(done); });
    if (written < 0) return errno;
    if (written == 0) return kNothingWrittenError;
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

// All of `bytes` to `fd`, short and interrupted writes carried on: 0, or the errno that stopped it.
int write_all(int fd, std::string_view bytes);
int write_all(int fd, std::span<const std::uint8_t> bytes);
// The same at `offset` of a file, leaving the file offset where it was.
int write_all_at(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes);

// What a read loop brought: the bytes it read and the errno that stopped it (0 at the end of the
// file, or once the buffer or the limit was full).
struct ReadOutcome {
  std::size_t bytes = 0;
  int error = 0;
};

// Reads from `offset` until `out` is full or the file ends.
ReadOutcome read_all_at(int fd, std::uint64_t offset, std::span<std::uint8_t> out);
// Appends to `content` what `fd` gives until its end, at most `limit` bytes.
ReadOutcome read_all(int fd, std::string& content,
                     std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace platform
