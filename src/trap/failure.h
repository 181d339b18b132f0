// Failure codes and their texts, and the two signals that unwind the one flow of control: a
// failure raised at the step that fails, and the program end that every way out reaches.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace trap {

// The failure codes this program raises (1 to 255; any other code has no text of its own).
enum class FailureCode : int {
  IllegalFunctionCall = 5,
  OutOfMemory = 7,
  TypeMismatch = 13,
  DeviceTimeout = 24,
  DeviceFault = 25,
  OutOfPaper = 27,
  DiskFull = 61,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  DiskWriteProtect = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
};

// The text shown for a failure code; "Unprintable error" for a code without one.
std::string_view failure_text(int code) noexcept;

// Raised where a step fails; the trap, never the step's caller, decides what follows.
class Failure : public std::exception {
 public:
  explicit Failure(FailureCode code) noexcept : code_(static_cast<int>(code)) {}
  explicit Failure(int code) noexcept : code_(code) {}
  // `reason` says in plain words what went wrong, for the line on standard error at the end
  // (for example "KORVENT.DIR: No space left on device"); the screen shows only the code's text.
  Failure(FailureCode code, std::string reason)
      : code_(static_cast<int>(code)), reason_(std::move(reason)) {}

  int code() const noexcept { return code_; }
  const std::string& reason() const noexcept { return reason_; }
  const char* what() const noexcept override;

 private:
  int code_;
  std::string reason_;
};

// The failure's own words, or else the text of its code.
std::string reason_or_text(const Failure& failure);

// What a std::bad_alloc becomes: the failure of code 7, with its reason in words.
Failure out_of_memory();

// Thrown by whatever ends the program (choice 0, the not-initialised ending, the Break) and
// caught once, by the program end. Deliberately not a std::exception, so that nothing that
// catches failures can swallow it.
struct ProgramEnd {
  // For an ending that is a failure of its own (the not-initialised one), what was wrong, in
  // plain words for the line on standard error; empty for choice 0 and the Break.
  std::string failure;
};

}  // namespace trap
