// The light start: posix_spawn onto a pseudo-terminal, and a plain read loop on its other side.
#include "bench/light_start.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "bench/pty_program.h"

extern char** environ;

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPatienceMs = 10000;

// The benchmark's environment less what could size or type the terminal, with its own.
std::vector<std::string> child_environment() {
  std::vector<std::string> out{"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry = *variable;
    const std::string_view name = entry.substr(0, entry.find('='));
    if (name != "TERM" && name != "LANG" && name != "LC_ALL" && name != "LINES" &&
        name != "COLUMNS") {
      out.emplace_back(entry);
    }
  }
  return out;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Both sides of a 25x80 pseudo-terminal; the terminal's side is not inherited.
struct Pair {
  int master = -1;
  int slave = -1;
  Pair() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty failed");
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  }
  ~Pair() {
    if (slave >= 0) ::close(slave);
    ::close(master);
  }
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;
};

// The child gets a process group of its own and the slave as its three standard streams. Not a
// session: a new session costs this machine's kernel milliseconds (a scheduling group of its
// own), the same for every contender, which would only blur the ratios; and the way to the first
// picture needs no controlling terminal.
pid_t spawn_on(const Pair& pair, const std::vector<std::string>& command,
               const std::filesystem::path& folder, std::vector<char*>& environment) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawn_file_actions_adddup2(&actions, pair.slave, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<std::string> words = command;
  std::vector<char*> arguments = pointers(words);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, arguments[0], &actions, &attributes, arguments.data(),
                                  environment.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0)
    throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(error));
  return pid;
}

// One read of what is there within `timeout_ms`; false on nothing or on the terminal's hang-up.
bool read_some(int master, std::string& into, int timeout_ms) {
  pollfd watched{master, POLLIN, 0};
  if (::poll(&watched, 1, timeout_ms) <= 0) return false;
  std::array<char, 16384> buffer;
  const ssize_t n = ::read(master, buffer.data(), buffer.size());
  if (n <= 0) return false;
  into.append(buffer.data(), static_cast<std::size_t>(n));
  return true;
}

void type(int master, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot type on the program's terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Types `quit`, reads on until the program has ended and reaps it.
rusage end_and_reap(int master, pid_t pid, std::string_view quit, std::string& output) {
  type(master, quit);
  rusage usage{};
  int status = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
  for (;;) {
    read_some(master, output, 5);
    if (::wait4(pid, &status, WNOHANG, &usage) == pid) return usage;
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      throw std::runtime_error("a timed program did not end after its last key");
    }
  }
}

}  // namespace

LightStart time_light_start(const std::vector<std::string>& command,
                            const std::filesystem::path& folder, std::size_t expected_size,
                            std::string_view end, std::string_view quit) {
  std::vector<std::string> environment_texts = child_environment();
  std::vector<char*> environment = pointers(environment_texts);
  Pair pair;
  std::string output;
  output.reserve(expected_size + 4096);
  const Clock::time_point started = Clock::now();
  const pid_t pid = spawn_on(pair, command, folder, environment);
  ::close(pair.slave);  // the child has its own: a hang-up is seen when it ends
  pair.slave = -1;
  const Clock::time_point deadline = started + std::chrono::milliseconds(kPatienceMs);
  while (output.size() < expected_size || !std::string_view(output).ends_with(end)) {
    if (!read_some(pair.master, output, kPatienceMs) &&
        (Clock::now() > deadline || ::waitpid(pid, nullptr, WNOHANG) == pid)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      throw std::runtime_error("the timed start of " + command[0] + " never showed its picture");
    }
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  const double peak = peak_resident_kib(pid);
  const rusage usage = end_and_reap(pair.master, pid, quit, output);
  return {ms, static_cast<double>(usage.ru_minflt + usage.ru_majflt), peak};
}

}  // namespace bench
