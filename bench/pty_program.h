// A program run on a pseudo-terminal for the benchmarks: every byte it sends to the terminal is
// counted and fed to a terminal emulator (libvterm), so that a figure can wait for a picture and
// then say how many bytes it took to get there.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_terminal.h"

namespace bench {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

struct CursorPosition {
  int row = 0;  // counted from 1
  int column = 0;
  bool operator==(const CursorPosition&) const = default;
};

// What the terminal shows at one moment: every cell's character, and the cursor.
struct Picture {
  std::vector<std::u32string> rows;  // kRows of them, kColumns cells each, blanks included
  CursorPosition cursor;
  // The row counted from 1 as UTF-8, without trailing blanks.
  std::string trimmed_row(int row) const;
};

struct Finished {
  int status = 0;  // as wait4() gives it
  rusage usage{};
};

class PtyProgram {
 public:
  // Starts `command` (the program and its arguments) in `folder` on a 25x80 pseudo-terminal.
  PtyProgram(const std::vector<std::string>& command, const std::filesystem::path& folder);
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void send(std::string_view bytes);
  // Reads output until `shown` holds for the picture; false when the patience runs out. With
  // `cursor_first`, the picture is only taken (which costs) once the cursor stands there, so
  // that timing the program is not slowed down by looking at every burst it sends.
  bool wait_for(const std::function<bool(const Picture&)>& shown,
                std::optional<CursorPosition> cursor_first = std::nullopt,
                std::chrono::milliseconds patience = std::chrono::seconds(20));
  // Reads output until the program waits for a key (blocked in poll with nothing left unread).
  void wait_until_idle();
  Finished wait_exit();

  Picture picture() const;
  CursorPosition cursor() const;
  bool cursor_visible() const { return terminal_.cursor().visible; }
  // How many times the terminal has hidden the cursor so far, however briefly.
  int cursor_hidings() const { return terminal_.cursor_hidings(); }
  int bells() const { return terminal_.bells(); }
  std::size_t bytes_received() const { return output_.size(); }
  // Every byte received so far, for a look at what a step sent.
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }
  // The processor time the program has used so far, in microseconds (user and system).
  double cpu_microseconds() const;
  // The program's peak resident memory so far, in KiB (VmHWM). Not ru_maxrss: the kernel folds
  // the memory of whatever the child was before its exec (the forked benchmark) into that.
  double peak_kib() const;

 private:
  bool read_some(int timeout_ms);
  bool waits_for_input() const;

  testing_support::PtyTerminal terminal_{kRows, kColumns};
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string output_;
};

// The peak resident memory of process `pid` so far, in KiB, from /proc/PID/status (VmHWM).
double peak_resident_kib(pid_t pid);

// True when the terminal shows `text` at row, column (both from 1).
bool shows(const Picture& picture, int row, int column, std::string_view text);

}  // namespace bench
