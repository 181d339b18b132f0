// Standard output as the printer: the bytes gathered a line at a time.
#include "printing/standard_output_port.h"

#include <unistd.h>

#include <cstring>

#include "codepage/control_codes.h"
#include "posix/descriptor.h"
#include "printing/printer_status.h"

namespace platform {

std::uint8_t StandardOutputPort::send(std::uint8_t byte) {
  pending_.push_back(static_cast<char>(byte));
  // A 0 here means only that the byte was gathered; a write error surfaces at the line feed or in
  // end_document.
  if (byte != console::code::kLineFeed) return 0;
  return write_pending();
}

std::uint8_t StandardOutputPort::end_document() {
  return pending_.empty() ? 0 : write_pending();
}

std::uint8_t StandardOutputPort::write_pending() {
  const int error = write_all(STDOUT_FILENO, pending_);
  // Emptied even after a failure, so the next line never carries the failed one's bytes.
  pending_.clear();
  if (error == 0) {
    last_error_.clear();
    return 0;
  }
  // Copied at once, since a later strerror call may overwrite its buffer.
  last_error_ = std::strerror(error);
  return status_from_write_error(error);
}

}  // namespace platform
