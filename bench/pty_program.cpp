// The pseudo-terminal, the emulator and the process of one benchmark session.
#include "bench/pty_program.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "codepage/cp437.h"

namespace bench {
namespace {

constexpr int kQuietMs = 20;           // no output for this long: the burst has ended
constexpr int kSilenceIsIdleMs = 300;  // for a program whose key wait cannot be seen

// The child's side: a session of its own on the pseudo-terminal, its own terminal type and
// locale, nothing inherited that sizes the screen.
[[noreturn]] void run_child(int terminal, const std::vector<std::string>& command,
                            const std::filesystem::path& folder) {
  // Makes the terminal the controlling one and puts it on descriptors 0, 1 and 2. It has to come
  // before the chdir and the exec, which rely on nothing else of the terminal being set up.
  if (::login_tty(terminal) != 0) _exit(1);
  if (::chdir(folder.c_str()) != 0) _exit(126);
  ::setenv("TERM", "xterm-256color", 1);
  ::setenv("LANG", "C.UTF-8", 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::unsetenv("LINES");
  ::unsetenv("COLUMNS");
  // The pointers borrow from the strings in `command`, which live until the exec replaces this
  // process; execvp needs the null pointer at the end.
  std::vector<char*> arguments;
  arguments.reserve(command.size() + 1);
  for (const std::string& argument : command)
    arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  ::execvp(arguments[0], arguments.data());
  // Reached only when the exec failed. _exit, unlike exit, neither flushes stdio buffers copied
  // from the benchmark nor runs its exit handlers.
  _exit(127);
}

// Whether a blocked system call is one in which a program waits for its terminal.
bool is_key_wait(long call) {
  // Only the call's number is looked at, not the descriptor it waits on. The guarded names do not
  // exist on every architecture.
  switch (call) {
#ifdef SYS_poll
    case SYS_poll:
#endif
#ifdef SYS_select
    case SYS_select:
#endif
    case SYS_ppoll:
    case SYS_pselect6:
    case SYS_read:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string Picture::trimmed_row(int row) const {
  std::u32string cells = rows.at(static_cast<std::size_t>(row - 1));
  while (!cells.empty() && cells.back() == U' ') cells.pop_back();
  std::string out;
  for (char32_t c : cells) console::append_utf8(out, c);
  return out;
}

double peak_resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // substr(6) drops the label; stod skips the blanks and stops before the unit, so "VmHWM:
    // 5120 kB" gives 5120.
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6));
  }
  // A process that has ended but is not yet reaped has no such line either, so the figure must be
  // taken while it runs.
  throw std::runtime_error("no VmHWM in /proc/" + std::to_string(pid) + "/status");
}

// Compares one byte with one cell, so `text` must be ASCII: a multi-byte UTF-8 character would
// never match its single cell.
bool shows(const Picture& picture, int row, int column, std::string_view text) {
  const std::u32string& cells = picture.rows.at(static_cast<std::size_t>(row - 1));
  const auto first = static_cast<std::size_t>(column - 1);
  // At column 21, `first` is 20: 60 characters just fit an 80-cell row, 61 do not.
  if (first + text.size() > cells.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (cells[first + i] != static_cast<char32_t>(static_cast<unsigned char>(text[i]))) {
      return false;
    }
  }
  return true;
}

PtyProgram::PtyProgram(const std::vector<std::string>& command,
                       const std::filesystem::path& folder) {
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(terminal_.master());
    run_child(terminal_.slave(), command, folder);
  }
  // With the benchmark's own copy closed, the master can report a hang-up once the child's side is
  // gone.
  terminal_.close_slave();
}

PtyProgram::~PtyProgram() {
  // After a reap the number may belong to another process, so it must not be signalled again.
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void PtyProgram::send(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(terminal_.master(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write to the program's terminal");
    done += static_cast<std::size_t>(n);
  }
}

// One read of what is there within the timeout; false when nothing came.
bool PtyProgram::read_some(int timeout_ms) {
  pollfd watched{terminal_.master(), POLLIN, 0};
  if (::poll(&watched, 1, timeout_ms) <= 0 || (watched.revents & POLLIN) == 0) return false;
  std::array<char, 65536> buffer;
  const ssize_t n = ::read(terminal_.master(), buffer.data(), buffer.size());
  if (n <= 0) return false;
  // The record and the emulator get the same bytes together, which keeps the byte count in step
  // with the picture.
  output_.append(buffer.data(), static_cast<std::size_t>(n));
  terminal_.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  return true;
}

bool PtyProgram::wait_for(const std::function<bool(const Picture&)>& shown,
                          std::optional<CursorPosition> cursor_first,
                          std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Tested before the deadline, so a picture already there succeeds without a read; the cursor
  // test comes first and spares building the picture.
  while ((cursor_first && cursor() != *cursor_first) || !shown(picture())) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    read_some(static_cast<int>(left.count()));
  }
  return true;
}

bool PtyProgram::waits_for_input() const {
  std::ifstream state("/proc/" + std::to_string(pid_) + "/syscall");
  long call = -1;
  // For a running process the file holds a word, not a number. The failed extraction then stores
  // 0, which is read's number on x86-64, so the stream's state must be tested too.
  return static_cast<bool>(state >> call) && is_key_wait(call);
}

void PtyProgram::wait_until_idle() {
  int silent_ms = 0;
  for (;;) {
    if (read_some(kQuietMs)) {
      silent_ms = 0;
      continue;
    }
    silent_ms += kQuietMs;
    // The second read, without waiting, catches output sent between the quiet spell and the look
    // at the system call.
    if (waits_for_input() && !read_some(0)) return;
    if (silent_ms >= kSilenceIsIdleMs) return;
  }
}

Finished PtyProgram::wait_exit() {
  Finished finished;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    // Output is drained while waiting, since a child blocked on a full terminal could never exit.
    read_some(kQuietMs);
    const pid_t done = ::wait4(pid_, &finished.status, WNOHANG, &finished.usage);
    if (done == pid_) break;
    // Past the deadline the child is killed, and the caller sees that in `status` rather than as
    // an exception.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::wait4(pid_, &finished.status, 0, &finished.usage);
      break;
    }
  }
  reaped_ = true;
  // The last bytes can still sit in the terminal after the child has ended.
  while (read_some(0)) {
  }
  return finished;
}

Picture PtyProgram::picture() const {
  Picture out;
  out.rows.reserve(kRows);
  for (int row = 1; row <= kRows; ++row) out.rows.push_back(terminal_.row_code_points(row));
  out.cursor = cursor();
  return out;
}

double PtyProgram::cpu_microseconds() const {
  clockid_t clock = 0;
  timespec used{};
  if (::clock_getcpuclockid(pid_, &clock) != 0 || ::clock_gettime(clock, &used) != 0) {
    throw std::runtime_error("cannot read the program's processor time");
  }
  // For example, 1 s and 2,500 ns give 1,000,002.5.
  return static_cast<double>(used.tv_sec) * 1e6 + static_cast<double>(used.tv_nsec) / 1e3;
}

double PtyProgram::peak_kib() const {
  return peak_resident_kib(pid_);
}

CursorPosition PtyProgram::cursor() const {
  const testing_support::TerminalCursor now = terminal_.cursor();
  return {now.row, now.column};
}

}  // namespace bench
