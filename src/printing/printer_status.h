// How the operating system's view of a printer becomes the PC BIOS printer status bits: the
// parallel driver's line status, and the errors of a write that did not go through.
#pragma once

#include <cstdint>

namespace platform {

// The status byte a PC BIOS reports for the line status LPGETSTATUS gives: not-busy, paper-out
// and selected pass through, acknowledge and error are inverted, the three low bits are not
// lines (the time-out bit is the caller's to set).
std::uint8_t bios_status_from_lp(int lp_status);

// The status bits for a write that failed with `error`: a full medium is out of paper with an
// I/O error, a device that kept refusing the byte is a time-out, anything else an I/O error.
std::uint8_t status_from_write_error(int error);

}  // namespace platform
