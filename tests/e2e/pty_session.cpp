// The pseudo-terminal session of the end-to-end tests.
#include "pty_session.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

// Upper bound on one wait in poll. The waiting loops test their condition or deadline again after
// a slice, and output that arrives earlier cuts the slice short.
constexpr int kPollSliceMs = 10;

// Called by start() before it forks, so an unset variable surfaces as an exception in the test
// rather than as a failed exec in the child.
std::string binary_path(const PtyOptions& options) {
  if (!options.binary.empty()) {
    return options.binary;
  }
  const char* from_environment = std::getenv("KORVENT_BINARY");
  if (from_environment == nullptr) {
    throw std::runtime_error("KORVENT_BINARY is not set");
  }
  return from_environment;
}

// The test's own environment with the terminal type and the locale of the session; LINES and
// COLUMNS are left out so that the program learns the size from the terminal.
std::vector<std::string> program_environment(const PtyOptions& options) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    // An entry without '=' makes find return npos, and substr then takes the whole entry as the
    // name.
    const std::string_view name = text.substr(0, text.find('='));
    const bool given = std::any_of(
        options.environment.begin(), options.environment.end(), [&](const std::string& setting) {
          return std::string_view(setting).substr(0, setting.find('=')) == name;
        });
    // The names set below are dropped here first. An inherited copy left in would come earlier in
    // the array, and getenv usually returns the first match.
    if (name != "TERM" && name != "LANG" && name != "LC_ALL" && name != "LINES" &&
        name != "COLUMNS" && !given) {
      environment.emplace_back(text);
    }
  }
  environment.push_back("TERM=" + options.term);
  environment.push_back("LANG=" + options.locale);
  environment.push_back("LC_ALL=" + options.locale);
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  return environment;
}

// The null-terminated array of C strings that exec wants.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  // The pointers borrow the strings' own buffers, so `texts` must outlive the result and stay
  // unchanged. start() keeps both vectors as locals across the fork for this reason.
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Appends what can be read from a non-blocking descriptor; false once it is closed.
bool drain_into(int fd, std::string& sink) {
  // Reads until the descriptor has nothing more. EAGAIN means it is empty but still open and gives
  // true; end of file (0) or another error, such as the EIO of a master whose slave side is gone,
  // gives false. On a blocking descriptor the loop would hang after the last byte.
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      sink.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    return got < 0 && errno == EAGAIN;
  }
}

// The program runs as the foreground job of a session whose leader plays the shell: like under
// a real shell its process group is not orphaned, so it can be stopped, and the leader reports
// how it ended as its own exit. Only async-signal-safe calls from here to the exec.
[[noreturn]] void run_program_job(int error_write, int output_write, const PtyOptions& options,
                                  const std::string& binary, char* const* argv, char* const* envp) {
  setpgid(0, 0);
  // At this point the job is a background group, and tcsetpgrp from the background raises SIGTTOU,
  // which would stop it. The signal is blocked for that one call and unblocked afterwards, because
  // the mask survives exec and the program would inherit it.
  sigset_t terminal_output;
  sigemptyset(&terminal_output);
  sigaddset(&terminal_output, SIGTTOU);
  sigprocmask(SIG_BLOCK, &terminal_output, nullptr);
  // Must come before standard input may be replaced by /dev/null, since the call needs descriptor
  // 0 to be the terminal.
  tcsetpgrp(STDIN_FILENO, getpid());
  sigprocmask(SIG_UNBLOCK, &terminal_output, nullptr);
  dup2(error_write, STDERR_FILENO);
  if (options.stdin_not_a_terminal) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
  }
  if (options.stdout_not_a_terminal) {
    dup2(output_write, STDOUT_FILENO);
  }
  if (options.file_size_limit != 0) {
    const rlimit limit{options.file_size_limit, options.file_size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.without_privileges && geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    // The user id goes last: once it is no longer root, the process may not change its groups.
    // Exit code 126 marks a failed setup.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
      _exit(126);
    }
  }
  // Runs after the privileges are dropped, so the unprivileged user must be able to enter the
  // folder too.
  if (chdir(options.directory.c_str()) != 0) {
    _exit(126);
  }
  // A relative path to the binary is resolved against the new working folder, not the test's. If
  // exec fails, the test sees exit code 127 through the leader.
  execve(binary.c_str(), argv, envp);
  _exit(127);
}

// Runs in the first child: forks the job, passes the job's pid back through `pid_write`, waits for
// it and then ends the same way. start() holds the leader's pid from its own fork and learns the
// program's pid from this pipe.
[[noreturn]] void lead_session(int slave, int error_write, int output_write, int pid_write,
                               const PtyOptions& options, const std::string& binary,
                               char* const* argv, char* const* envp) {
  login_tty(slave);  // a new session with the pseudo-terminal as its terminal on 0, 1, 2
  // The limit is inherited by the job, and it also covers the leader, which may later kill itself
  // with the job's signal.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  const pid_t job = fork();
  if (job == 0) {
    run_program_job(error_write, output_write, options, binary, argv, envp);
  }
  // The job makes the same call itself. Whichever process runs first creates the group, so neither
  // depends on the other's timing.
  setpgid(job, job);
  // Done after the fork because ignored signals stay ignored across exec, and the program would
  // inherit them. The leader has to survive a hang-up or a typed Break to report how the job
  // ended.
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU}) {
    ::signal(signal, SIG_IGN);
  }
  [[maybe_unused]] ssize_t written = write(pid_write, &job, sizeof job);
  close(pid_write);
  // With copies of the write ends left open here, the test would not see end of file on the pipes
  // while the leader lives.
  close(error_write);
  close(output_write);
  int status = 0;
  // Without WUNTRACED a stopped job does not end this wait, so the leader stays in place until the
  // job really ends.
  while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  // Repeats the job's fatal signal on the leader itself. The default action must be restored
  // first: after a job killed by SIGTERM, the leader would otherwise ignore its own SIGTERM and
  // exit with 128.
  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    ::kill(getpid(), WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
}

}  // namespace

PtySession::PtySession(PtyOptions options) : terminal_(options.rows, options.columns) {
  if (options.directory.empty()) {
    own_directory_.emplace("korvent-e2e");
    options.directory = own_directory_->path();
  }
  directory_ = options.directory;
  start(options);
}

// The leader ends only after its job, so the program is killed before the blocking wait. Once
// exit_status_ is set the leader has been reaped and its pid may belong to another process.
PtySession::~PtySession() {
  if (leader_ > 0 && !exit_status_) {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
    }
    waitpid(leader_, nullptr, 0);
  }
  if (error_pipe_ >= 0) {
    close(error_pipe_);
  }
  if (output_pipe_ >= 0) {
    close(output_pipe_);
  }
}

void PtySession::start(const PtyOptions& options) {
  // Taken before the fork, so the program cannot have changed the modes yet.
  tcgetattr(terminal_.master(), &modes_at_start_);
  int error_pipe[2];
  int output_pipe[2];
  if (pipe(error_pipe) != 0 || pipe(output_pipe) != 0) {
    throw std::runtime_error("pipe");
  }

  // Everything the child needs is prepared before the fork.
  const std::string binary = binary_path(options);
  std::vector<std::string> argument_texts{binary};
  argument_texts.insert(argument_texts.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment_texts = program_environment(options);
  const std::vector<char*> argv = pointers_to(argument_texts);
  const std::vector<char*> envp = pointers_to(environment_texts);

  // The program is a grandchild, so its pid has to be sent back by the leader.
  int pid_pipe[2];
  if (pipe(pid_pipe) != 0) {
    throw std::runtime_error("pipe");
  }
  leader_ = fork();
  if (leader_ < 0) {
    throw std::runtime_error("fork");
  }
  if (leader_ == 0) {
    close(terminal_.master());
    close(error_pipe[0]);
    close(output_pipe[0]);
    close(pid_pipe[0]);
    lead_session(terminal_.slave(), error_pipe[1], output_pipe[1], pid_pipe[1], options, binary,
                 argv.data(), envp.data());
  }
  // The parent gives up the slave and the write ends; while it held them, reads would never report
  // that the program's side had closed.
  terminal_.close_slave();
  close(error_pipe[1]);
  close(output_pipe[1]);
  close(pid_pipe[1]);
  // Blocks until the leader has forked the job. If the leader dies first, the pipe closes, the
  // read comes up short and pid_ stays -1, which turns kill() and kill_job() into no-ops.
  if (read(pid_pipe[0], &pid_, sizeof pid_) != static_cast<ssize_t>(sizeof pid_)) {
    pid_ = -1;
  }
  close(pid_pipe[0]);
  error_pipe_ = error_pipe[0];
  output_pipe_ = output_pipe[0];
  // drain_into() relies on EAGAIN to stop, and send() relies on it to notice a full terminal
  // buffer.
  for (int fd : {terminal_.master(), error_pipe_, output_pipe_}) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
}

// Handles partial writes by advancing `done`. When the terminal takes no more, it reads output,
// because a program blocked on writing its screen would not get round to reading its keys.
void PtySession::send(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(terminal_.master(), bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
      read_available(kPollSliceMs);  // let the program catch up
    } else {
      throw std::runtime_error("writing to the pseudo-terminal failed");
    }
  }
}

// Feeds what the program wrote to the emulator; waits up to `timeout_ms` for something.
bool PtySession::read_available(int timeout_ms) {
  std::vector<pollfd> watched;
  // A closed master would make poll return at once every time, so it is left out after its end has
  // been seen.
  if (terminal_.master() >= 0 && master_readable_) {
    watched.push_back({terminal_.master(), POLLIN, 0});
  }
  if (error_pipe_ >= 0) {
    watched.push_back({error_pipe_, POLLIN, 0});
  }
  if (output_pipe_ >= 0) {
    watched.push_back({output_pipe_, POLLIN, 0});
  }
  if (watched.empty()) {
    return false;
  }
  if (poll(watched.data(), watched.size(), timeout_ms) <= 0) {
    return false;
  }
  bool got_any = false;
  for (const pollfd& entry : watched) {
    // poll reports hang-ups and errors even though only POLLIN was asked for, so a closed
    // descriptor also gets past this test and is drained.
    if (entry.revents == 0) {
      continue;
    }
    std::string bytes;
    const bool open = drain_into(entry.fd, bytes);
    // Closing alone does not count as progress, which lets pump() stop.
    got_any = got_any || !bytes.empty();
    if (entry.fd == terminal_.master()) {
      terminal_bytes_ += bytes;
      terminal_.feed(bytes);
      // Once the program's side is closed the master reads as an error; it stays open for
      // the terminal modes.
      if (!open) {
        master_readable_ = false;
      }
    } else if (entry.fd == error_pipe_) {
      error_output_ += bytes;
      if (!open) {
        close(error_pipe_);
        error_pipe_ = -1;
      }
    } else {
      output_ += bytes;
      if (!open) {
        close(output_pipe_);
        output_pipe_ = -1;
      }
    }
  }
  return got_any;
}

// WNOWAIT leaves the exit status for wait_exit() to collect. With WNOHANG the call also succeeds
// while the leader is running, but si_pid then stays 0, hence the comparison.
bool PtySession::has_ended() const {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(leader_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == leader_;
}

void PtySession::pump() {
  while (read_available(0)) {
  }
}

// The condition is tested before the deadline, so output from the last slice still counts, and
// zero patience still gives one test after a pump.
bool PtySession::wait_for(const std::function<bool()>& condition,
                          std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  pump();
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    // exit_status_ is asked first because waitid fails for a leader that has already been reaped,
    // and has_ended() would then say false.
    if (exit_status_ || has_ended()) {
      pump();  // the program has ended: what it wrote is all there will be
      return condition();
    }
    read_available(kPollSliceMs);
  }
  return true;
}

bool PtySession::wait_for_text(int row_number, int column, std::string_view wanted,
                               std::chrono::milliseconds patience) {
  // One column per character: count the bytes that start a UTF-8 character.
  int columns = 0;
  // Continuation bytes have the form 10xxxxxx. For e acute, 0xC3 & 0xC0 is 0xC0 and counts, while
  // 0xA9 & 0xC0 is 0x80 and does not: two bytes, one column.
  for (char byte : wanted) {
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
      ++columns;
    }
  }
  return wait_for([&] { return text(row_number, column, columns) == wanted; }, patience);
}

// Visibility is not compared, so a hidden cursor at the position matches too.
bool PtySession::wait_for_cursor(int row_number, int column, std::chrono::milliseconds patience) {
  return wait_for(
      [&] {
        const Cursor now = cursor();
        return now.row == row_number && now.column == column;
      },
      patience);
}

std::string PtySession::cell(int row_number, int column) const {
  return terminal_.cell(row_number, column);
}

// `length` counts columns, not bytes: eight cells of line-drawing pictures can give over twenty
// bytes.
std::string PtySession::text(int row_number, int column, int length) const {
  std::string out;
  for (int i = 0; i < length; ++i) {
    out += cell(row_number, column + i);
  }
  return out;
}

std::string PtySession::row(int row_number) const {
  return terminal_.row(row_number);
}

std::string PtySession::screen_dump() const {
  std::ostringstream out;
  for (int r = 1; r <= terminal_.rows(); ++r) {
    out << (r < 10 ? " " : "") << r << "|" << row(r) << "\n";
  }
  const Cursor now = cursor();
  out << "cursor " << now.row << "," << now.column << (now.visible ? " visible" : " hidden");
  if (!error_output_.empty()) {
    out << "\nstderr: " << error_output_;
  }
  return out.str();
}

CellColours PtySession::colours(int row_number, int column) const {
  return terminal_.colours(row_number, column);
}

void PtySession::kill(int signal) {
  // The pid check matters: kill with -1 would signal every process the test may reach.
  if (pid_ > 0 && !exit_status_) {
    ::kill(pid_, signal);
  }
}

void PtySession::kill_job(int signal) {
  if (pid_ > 0 && !exit_status_) {
    ::kill(-pid_, signal);  // the job's process group is the one its first process leads
  }
}

void PtySession::resize(int rows, int columns) {
  // Output written for the old size is fed to the emulator before the size changes.
  pump();
  terminal_.resize(rows, columns);  // the kernel sends SIGWINCH to the program
}

void PtySession::hang_up() {
  // Last chance to collect terminal output before the master is closed.
  pump();
  terminal_.close_master();
}

// A child can be reaped only once, so the result is kept for later calls. Reading goes on during
// the wait, since a program stuck on a full terminal buffer would never end. After a timeout the
// caller gets nullopt and may call again.
std::optional<ExitStatus> PtySession::wait_exit(std::chrono::milliseconds patience) {
  if (exit_status_) {
    return exit_status_;
  }
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(leader_, &status, WNOHANG);
    if (ended == leader_) {
      exit_status_ = WIFEXITED(status) ? ExitStatus{true, WEXITSTATUS(status), 0}
                                       : ExitStatus{false, -1, WTERMSIG(status)};
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::nullopt;
    }
    read_available(kPollSliceMs);
  }
  pump();
  return exit_status_;
}

// With no master open the result is all zeros.
termios PtySession::modes_now() const {
  termios modes{};
  if (terminal_.master() >= 0) {
    tcgetattr(terminal_.master(), &modes);
  }
  return modes;
}

// Compares field by field, leaving out line speeds and any padding bytes.
bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string process_state(pid_t pid) {
  // Read through the stream, which turns the error of a process that ends meanwhile into a
  // failed read rather than an exception.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!stat || !std::getline(stat, text)) return "";
  // For "42 (a) b) S 1" the last parenthesis is the one before " S", so the state letter sits two
  // characters further on.
  const std::size_t paren = text.rfind(')');  // the command's name may hold any character
  return paren == std::string::npos || paren + 2 >= text.size() ? "" : text.substr(paren + 2, 1);
}

// Works from /proc, so the process need not be a child of the test.
bool has_ended(pid_t pid) {
  const std::string state = process_state(pid);
  return state.empty() || state == "Z";
}

pid_t first_child_of(pid_t pid) {
  const std::string task = std::to_string(pid);
  std::ifstream children("/proc/" + task + "/task/" + task + "/children");
  // An unreadable or empty list fails the extraction and gives -1. The list belongs to the main
  // thread, so children forked by other threads are not in it.
  pid_t child = -1;
  return children >> child ? child : -1;
}

}  // namespace e2e
