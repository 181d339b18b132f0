// Printer status bits from the parallel driver's line status and from write errors.
#include "printing/printer_status.h"

#include <cerrno>

#include "output/printer.h"

namespace platform {

namespace {
constexpr int kLineBits = 0xF8;
// Acknowledge (0x40) and error (0x08) are active low on the lines, active high in the BIOS byte.
constexpr int kInvertedLines = 0x48;
}  // namespace

std::uint8_t bios_status_from_lp(int lp_status) {
  return static_cast<std::uint8_t>((lp_status & kLineBits) ^ kInvertedLines);
}

std::uint8_t status_from_write_error(int error) {
  using namespace console::printer_status;
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kOutOfPaper | kIoError;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETIMEDOUT:
      return kTimeOut;
    default:
      return kIoError;
  }
}

}  // namespace platform
