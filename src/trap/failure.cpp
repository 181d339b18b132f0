// Texts of the failure codes.
#include "trap/failure.h"

namespace trap {

// Gives failure codes their words: the switch covers the FailureCode values, and any other int
// falls past it to the last return. Both what() and reason_or_text() take their text from here.
std::string_view failure_text(int code) noexcept {
  switch (static_cast<FailureCode>(code)) {
    case FailureCode::IllegalFunctionCall:
      return "Illegal function call";
    case FailureCode::OutOfMemory:
      return "Out of memory";
    case FailureCode::TypeMismatch:
      return "Type mismatch";
    case FailureCode::DeviceTimeout:
      return "Device Timeout";
    case FailureCode::DeviceFault:
      return "Device Fault";
    case FailureCode::OutOfPaper:
      return "Out of Paper";
    case FailureCode::DiskFull:
      return "Disk full";
    case FailureCode::TooManyFiles:
      return "Too many files";
    case FailureCode::DeviceUnavailable:
      return "Device Unavailable";
    case FailureCode::DiskWriteProtect:
      return "Disk Write Protect";
    case FailureCode::DiskNotReady:
      return "Disk not Ready";
    case FailureCode::DiskMediaError:
      return "Disk Media Error";
  }
  return "Unprintable error";
}

const char* Failure::what() const noexcept {
  // The characters end in a null only because failure_text returns whole string literals; a view
  // of part of a string would break what().
  return failure_text(code_).data();
}

std::string reason_or_text(const Failure& failure) {
  // A Failure made from 7 alone gives "Out of memory", while out_of_memory() gives "no memory
  // left".
  if (!failure.reason().empty()) return failure.reason();
  return std::string(failure_text(failure.code()));
}

Failure out_of_memory() {
  return {FailureCode::OutOfMemory, "no memory left"};
}

}  // namespace trap
