// The printer status bits from the parallel driver's line status and from write errors.
#include "printing/printer_status.h"

#include <gtest/gtest.h>
#include <linux/lp.h>

#include <cerrno>

#include "output/printer.h"

namespace {

using namespace console::printer_status;

// The raw status is an int, wider than the byte the driver fills, so a case can carry a stray bit
// such as 0x100 and show that it is dropped.
struct LineCase {
  const char* printer;
  int lp_status;
  std::uint8_t bios_status;
};

// Line bits: 0x80 not busy, 0x40 acknowledge (low = active), 0x20 paper out, 0x10 selected,
// 0x08 no error (low = error).
constexpr LineCase kLineCases[] = {
    {"ready, idle", LP_PBUSY | LP_PACK | LP_PSELECD | LP_PERRORP, 0x90},
    {"ready, acknowledging", LP_PBUSY | LP_PSELECD | LP_PERRORP, 0xD0},
    {"busy", LP_PACK | LP_PSELECD | LP_PERRORP, 0x10},
    {"out of paper", LP_PBUSY | LP_PACK | LP_POUTPA | LP_PSELECD, 0xB8},
    {"paper-out line alone", LP_PBUSY | LP_PACK | LP_POUTPA | LP_PSELECD | LP_PERRORP, 0xB0},
    {"off-line with error", LP_PBUSY | LP_PACK, 0x88},
    {"all lines low", 0x00, 0x48},
    {"all lines high", 0xFF, 0xB0},
    {"bits above the byte ignored", 0x100 | LP_PBUSY | LP_PACK | LP_PSELECD | LP_PERRORP, 0x90},
};

// The expected bytes follow from flipping 0x48 (acknowledge and error) and clearing the low three
// bits. Ready and idle is 0xD8, which gives 0x90; all lines high is 0xFF, which gives 0xB7 and
// then 0xB0.
TEST(BiosStatusFromLp, MapsTheLinesAsThePcBiosDoes) {
  for (const LineCase& c : kLineCases) {
    EXPECT_EQ(platform::bios_status_from_lp(c.lp_status), c.bios_status) << c.printer;
  }
}

// The range runs through all nine-bit values, so bit 0x100 is tried with each combination of the
// lower eight.
TEST(BiosStatusFromLp, NeverSetsTheTimeOutBitOrTheUnusedBits) {
  for (int lp_status = 0; lp_status < 0x200; ++lp_status) {
    EXPECT_EQ(platform::bios_status_from_lp(lp_status) & 0x07, 0) << lp_status;
  }
}

struct ErrorCase {
  int error;
  std::uint8_t status;
};

// EAGAIN and EWOULDBLOCK are the same number on Linux. A table may hold both, whereas two case
// labels in a switch could not.
constexpr ErrorCase kErrorCases[] = {
    {ENOSPC, kOutOfPaper | kIoError},
    {EDQUOT, kOutOfPaper | kIoError},
    {EFBIG, kOutOfPaper | kIoError},
    {EIO, kIoError},
    {EAGAIN, kTimeOut},
    {EWOULDBLOCK, kTimeOut},
    {ETIMEDOUT, kTimeOut},
    {EACCES, kIoError},
    {EROFS, kIoError},
    {ENOENT, kIoError},
    {ENODEV, kIoError},
    {EPIPE, kIoError},
    {EBADF, kIoError},
};

TEST(StatusFromWriteError, MapsEachErrorToItsStatusBits) {
  for (const ErrorCase& c : kErrorCases) {
    EXPECT_EQ(platform::status_from_write_error(c.error), c.status) << c.error;
  }
}

}  // namespace
