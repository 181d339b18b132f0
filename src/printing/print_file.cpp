// The print file: opened on the first printed byte, each byte appended as it comes.
#include "printing/print_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/retry.h"
#include "printing/printer_status.h"

namespace platform {

PrintFile::~PrintFile() {
  if (fd_ >= 0) ::close(fd_);
}

int PrintFile::ensure_open() {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;
  constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
  if (fd_ >= 0) return 0;
  fd_ = retry_on_eintr([&] { return ::open(path_.c_str(), kFlags, kNewFileMode); });
  return fd_ < 0 ? errno : 0;
}

std::uint8_t PrintFile::refused(int error) {
  last_error_ = std::strerror(error);
  return status_from_write_error(error);
}

std::uint8_t PrintFile::send(std::uint8_t byte) {
  if (const int error = ensure_open(); error != 0) return refused(error);
  const ssize_t written = retry_on_eintr([&] { return ::write(fd_, &byte, 1); });
  if (written == 1) {
    last_error_.clear();
    return 0;
  }
  // A file that takes nothing and names no error has no room left.
  return refused(written == 0 ? ENOSPC : errno);
}

}  // namespace platform
