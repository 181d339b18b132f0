// The printer device port: non-blocking writes waited on with poll, the parallel driver's line
// status mapped to the BIOS status bits.
#include "printing/printer_device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "posix/descriptor.h"
#include "printing/printer_status.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A driver that does not implement poll reports itself always ready; the pause keeps a refused
// byte from turning the wait into a busy loop.
constexpr milliseconds kPollSlice{50};
constexpr milliseconds kRefusedPause{10};

// The system's words for a refused byte; a byte that waited out its time has none of its own
// (the time-out says it).
std::string error_words(int error) {
  if (error == 0 || error == EAGAIN || error == EWOULDBLOCK) return {};
  return std::strerror(error);
}

bool is_no_such_port(int error) {
  return error == ENXIO || error == ENODEV || error == ENOENT;
}

void wait_writable(int fd, Clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
  const auto slice = std::clamp(left, milliseconds{0}, kPollSlice);
  pollfd watch{fd, POLLOUT, 0};
  if (::poll(&watch, 1, static_cast<int>(slice.count())) > 0) {
    std::this_thread::sleep_for(std::min(slice, kRefusedPause));
  }
}

// 0 when the byte was taken, else the errno that refused it (EAGAIN once the time is up).
int write_within(int fd, std::uint8_t byte, milliseconds time_out) {
  const auto deadline = Clock::now() + time_out;
  for (;;) {
    const int error = write_all(fd, std::span(&byte, 1));
    if (error == 0) return 0;
    if (error != EAGAIN && error != EWOULDBLOCK) return error;
    if (Clock::now() >= deadline) return EAGAIN;
    wait_writable(fd, deadline);
  }
}

}  // namespace

PrinterDevice::PrinterDevice(std::string path, milliseconds time_out)
    : path_(std::move(path)), time_out_(time_out) {
  if (const int error = ensure_open(); is_no_such_port(error)) {
    present_ = false;
    last_error_ = std::strerror(error);
  }
}

int PrinterDevice::ensure_open() {
  // O_NONBLOCK: the parallel driver then opens a printer that is off-line or out of paper
  // instead of refusing it, and every write returns instead of waiting on the printer.
  constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (fd_.is_open()) return 0;
  fd_ = open_descriptor(path_, kFlags);
  if (!fd_.is_open()) return errno;
  learn_driver();
  return 0;
}

void PrinterDevice::learn_driver() {
  int lp_status = 0;
  if (::ioctl(fd_.get(), LPGETSTATUS, &lp_status) < 0 && (errno == ENOTTY || errno == EINVAL))
    return;
  has_line_status_ = true;
  // Without this the driver waits forever for paper or for the printer to come back.
  ::ioctl(fd_.get(), LPABORT, 1UL);
}

void PrinterDevice::initialise() {
  // Only a device that speaks the parallel driver's requests is sent one.
  if (fd_.is_open() && has_line_status_) ::ioctl(fd_.get(), LPRESET);
}

std::uint8_t PrinterDevice::line_status() const {
  if (!has_line_status_) return 0;
  int lp_status = 0;
  if (::ioctl(fd_.get(), LPGETSTATUS, &lp_status) < 0) return console::printer_status::kIoError;
  return bios_status_from_lp(lp_status);
}

std::uint8_t PrinterDevice::send(std::uint8_t byte) {
  if (const int error = ensure_open(); error != 0) {
    last_error_ = error_words(error);
    return status_from_write_error(error);
  }
  const int error = write_within(fd_.get(), byte, time_out_);
  last_error_ = error_words(error);
  const std::uint8_t write_status = error == 0 ? 0 : status_from_write_error(error);
  return static_cast<std::uint8_t>(write_status | line_status());
}

}  // namespace platform
