// The descriptor's owner and its read and write loops.
#include "posix/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace platform {

namespace {

off_t file_offset(std::uint64_t offset) {
  return static_cast<off_t>(offset);
}

}  // namespace

void UniqueDescriptor::reset(int fd) noexcept {
  // Handing in the descriptor already held must not close it, or the object would keep a dead
  // number.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

int UniqueDescriptor::close() noexcept {
  // Released before closing, so the destructor cannot close the same number again after it has
  // been given to another file.
  const int fd = release();
  if (fd < 0) return 0;
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int above_standard_streams(int fd, bool close_on_exec) noexcept {
  // A failed open passes through as -1 with its errno untouched.
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  // F_DUPFD picks the lowest free number from 3 up. A duplicate does not inherit close-on-exec, so
  // it is asked for again.
  const int moved = ::fcntl(fd, close_on_exec ? F_DUPFD_CLOEXEC : F_DUPFD, STDERR_FILENO + 1);
  // Kept across close(), which may overwrite the reason the duplicate failed.
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

UniqueDescriptor open_descriptor(const std::string& path, int flags, mode_t mode) {
  const int fd = retry_on_eintr([&] { return ::open(path.c_str(), flags, mode); });
  return UniqueDescriptor(above_standard_streams(fd, (flags & O_CLOEXEC) != 0));
}

int write_all(int fd, std::string_view bytes) {
  return write_all(fd,
                   std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

int write_all(int fd, std::span<const std::uint8_t> bytes) {
  return write_all_by(bytes.size(), [&](std::size_t done) {
    return ::write(fd, bytes.data() + done, bytes.size() - done);
  });
}

int write_all_at(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  return write_all_by(bytes.size(), [&](std::size_t done) {
    // pwrite does not advance the file offset, so each round works out its own position from what
    // is done.
    return ::pwrite(fd, bytes.data() + done, bytes.size() - done, file_offset(offset + done));
  });
}

ReadOutcome read_all_at(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
  ReadOutcome outcome;
  while (outcome.bytes < out.size()) {
    const std::size_t done = outcome.bytes;
    const ssize_t n = retry_on_eintr([&] {
      return ::pread(fd, out.data() + done, out.size() - done, file_offset(offset + done));
    });
    if (n < 0) {
      outcome.error = errno;
      break;
    }
    // The file ended early: fewer bytes than `out` holds, with error 0, is how the caller learns
    // of it.
    if (n == 0) break;
    outcome.bytes += static_cast<std::size_t>(n);
  }
  return outcome;
}

ReadOutcome read_all(int fd, std::string& content, std::size_t limit) {
  ReadOutcome outcome;
  std::array<char, 8192> chunk{};
  while (outcome.bytes < limit) {
    // Asking for no more than the limit leaves the rest unread in the descriptor: a limit of 10000
    // asks for 8192 first, then 1808 if that came in full.
    const std::size_t wanted = std::min(chunk.size(), limit - outcome.bytes);
    const ssize_t n = retry_on_eintr([&] { return ::read(fd, chunk.data(), wanted); });
    if (n < 0) {
      outcome.error = errno;
      break;
    }
    if (n == 0) break;
    content.append(chunk.data(), static_cast<std::size_t>(n));
    outcome.bytes += static_cast<std::size_t>(n);
  }
  return outcome;
}

}  // namespace platform
