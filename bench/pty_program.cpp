// The pseudo-terminal, the emulator and the process of one benchmark session.
#include "bench/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "console/cp437.h"

namespace bench {
namespace {

constexpr int kQuietMs = 20;           // no output for this long: the burst has ended
constexpr int kSilenceIsIdleMs = 300;  // for a program whose key wait cannot be seen

// The child's side: its own terminal type and locale, nothing inherited that sizes the screen.
[[noreturn]] void run_child(const std::vector<std::string>& command,
                            const std::filesystem::path& folder) {
  if (::chdir(folder.c_str()) != 0) _exit(126);
  ::setenv("TERM", "xterm-256color", 1);
  ::setenv("LANG", "C.UTF-8", 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::unsetenv("LINES");
  ::unsetenv("COLUMNS");
  std::vector<char*> arguments;
  arguments.reserve(command.size() + 1);
  for (const std::string& argument : command)
    arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  ::execvp(arguments[0], arguments.data());
  _exit(127);
}

// Whether a blocked system call is one in which a program waits for its terminal.
bool is_key_wait(long call) {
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
  for (char32_t c : cells) platform::append_utf8(out, c);
  return out;
}

bool shows(const Picture& picture, int row, int column, std::string_view text) {
  const std::u32string& cells = picture.rows.at(static_cast<std::size_t>(row - 1));
  const auto first = static_cast<std::size_t>(column - 1);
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
  vterm_ = vterm_new(kRows, kColumns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &PtyProgram::answer_terminal_query, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) run_child(command, folder);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtyProgram::~PtyProgram() {
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  vterm_free(vterm_);
}

void PtyProgram::answer_terminal_query(const char* bytes, std::size_t length, void* self) {
  auto* program = static_cast<PtyProgram*>(self);
  [[maybe_unused]] const ssize_t written = ::write(program->master_, bytes, length);
}

void PtyProgram::send(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write to the program's terminal");
    done += static_cast<std::size_t>(n);
  }
}

// One read of what is there within the timeout; false when nothing came.
bool PtyProgram::read_some(int timeout_ms) {
  pollfd watched{master_, POLLIN, 0};
  if (::poll(&watched, 1, timeout_ms) <= 0 || (watched.revents & POLLIN) == 0) return false;
  std::array<char, 65536> buffer;
  const ssize_t n = ::read(master_, buffer.data(), buffer.size());
  if (n <= 0) return false;
  output_.append(buffer.data(), static_cast<std::size_t>(n));
  vterm_input_write(vterm_, buffer.data(), static_cast<std::size_t>(n));
  return true;
}

bool PtyProgram::wait_for(const std::function<bool(const Picture&)>& shown,
                          std::optional<CursorPosition> cursor_first,
                          std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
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
    if (waits_for_input() && !read_some(0)) return;
    if (silent_ms >= kSilenceIsIdleMs) return;
  }
}

Finished PtyProgram::wait_exit() {
  Finished finished;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    read_some(kQuietMs);
    const pid_t done = ::wait4(pid_, &finished.status, WNOHANG, &finished.usage);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::wait4(pid_, &finished.status, 0, &finished.usage);
      break;
    }
  }
  reaped_ = true;
  while (read_some(0)) {
  }
  return finished;
}

Picture PtyProgram::picture() const {
  Picture out;
  out.rows.assign(kRows, std::u32string(kColumns, U' '));
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      VTermScreenCell cell{};
      if (vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell) != 0 && cell.chars[0] != 0) {
        out.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
            static_cast<char32_t>(cell.chars[0]);
      }
    }
  }
  out.cursor = cursor();
  return out;
}

double PtyProgram::cpu_microseconds() const {
  clockid_t clock = 0;
  timespec used{};
  if (::clock_getcpuclockid(pid_, &clock) != 0 || ::clock_gettime(clock, &used) != 0) {
    throw std::runtime_error("cannot read the program's processor time");
  }
  return static_cast<double>(used.tv_sec) * 1e6 + static_cast<double>(used.tv_nsec) / 1e3;
}

CursorPosition PtyProgram::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return {position.row + 1, position.col + 1};
}

}  // namespace bench
