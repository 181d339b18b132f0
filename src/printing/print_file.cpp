// The print file: opened on the first printed byte, each byte appended as it comes.
#include "printing/print_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "posix/descriptor.h"
#include "printing/printer_status.h"

namespace platform {

int PrintFile::ensure_open() {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;
  constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
  if (fd_.is_open()) return 0;
  fd_ = open_descriptor(path_, kFlags, kNewFileMode);
  return fd_.is_open() ? 0 : errno;
}

std::uint8_t PrintFile::refused(int error) {
  last_error_ = std::strerror(error);
  return status_from_write_error(error);
}

std::uint8_t PrintFile::send(std::uint8_t byte) {
  if (const int error = ensure_open(); error != 0) return refused(error);
  if (const int error = write_all(fd_.get(), std::span(&byte, 1)); error != 0) {
    return refused(error);
  }
  last_error_.clear();
  return 0;
}

}  // namespace platform
