// One start of a program on a fresh pseudo-terminal, for a whole-process timer outside the
// benchmark: the program is spawned on a 25x80 terminal (TERM=xterm-256color, C.UTF-8), its
// output read until it ends with the bytes its first picture ends with, then it is killed and
// reaped, so that what is timed is its way to the first picture, as the benchmark times it,
// and not its own way out. Timing this from outside, paired against
// the same start of another program, checks the benchmark's start-up ratios with a clock that
// is not its own.
//
//   bench-start-once [-n STARTS] END PROGRAM [ARGUMENT ...]
//
// -n repeats the start STARTS times in turn, so that one timed process lasts long enough for a
// whole-process clock to resolve it.
// END takes \e, \r and \\ as escapes. Only the C library is used, so that the wrapper's
// own start adds as little as it can to both sides of a pair.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

constexpr int kPatienceMs = 10000;
constexpr std::size_t kMostBytes = 1 << 16;
constexpr std::size_t kKeptBytes = 256;

// The escapes \e, \r and \\ turned into their bytes, in place.
char* unescaped(char* text) {
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (*in == '\\' && in[1] != '\0') {
      ++in;
      *out++ = *in == 'e' ? '\033' : *in == 'r' ? '\r' : *in;
    } else {
      *out++ = *in;
    }
  }
  *out = '\0';
  return text;
}

// The benchmark's environment with the terminal's type and the locale set, as the benchmark
// starts its contenders.
char** child_environment() {
  static char* out[1024];
  std::size_t count = 0;
  out[count++] = const_cast<char*>("TERM=xterm-256color");
  out[count++] = const_cast<char*>("LANG=C.UTF-8");
  out[count++] = const_cast<char*>("LC_ALL=C.UTF-8");
  for (char** variable = environ; *variable != nullptr && count + 1 < 1024; ++variable) {
    const char* entry = *variable;
    if (std::strncmp(entry, "TERM=", 5) != 0 && std::strncmp(entry, "LANG=", 5) != 0 &&
        std::strncmp(entry, "LC_ALL=", 7) != 0 && std::strncmp(entry, "LINES=", 6) != 0 &&
        std::strncmp(entry, "COLUMNS=", 8) != 0) {
      out[count++] = *variable;
    }
  }
  out[count] = nullptr;
  return out;
}

int fail(const char* what) {
  std::fprintf(stderr, "bench-start-once: %s\n", what);
  return 1;
}

bool ends_with(const char* text, std::size_t size, const char* end) {
  const std::size_t end_size = std::strlen(end);
  return size >= end_size && std::memcmp(text + size - end_size, end, end_size) == 0;
}

// One start to its end; false when the picture never came.
bool start_once(const char* end, char** command) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, slave, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, command[0], &actions, nullptr, command, child_environment());
  posix_spawn_file_actions_destroy(&actions);
  close(slave);
  if (error != 0) {
    close(master);
    return false;
  }
  static char output[kMostBytes];
  std::size_t received = 0;
  bool shown = false;
  while (!shown) {
    pollfd watched{master, POLLIN, 0};
    if (poll(&watched, 1, kPatienceMs) <= 0) break;
    const ssize_t n = read(master, output + received, kMostBytes - received);
    if (n <= 0) break;  // the program has ended: its terminal hung up
    received += static_cast<std::size_t>(n);
    if (received > kMostBytes / 2) {  // only the last bytes are ever looked at
      std::memmove(output, output + received - kKeptBytes, kKeptBytes);
      received = kKeptBytes;
    }
    shown = ends_with(output, received, end);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  int starts = 1;
  if (argc > 2 && std::strcmp(argv[1], "-n") == 0) {
    starts = std::atoi(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc < 3 || starts < 1) {
    return fail("usage: bench-start-once [-n STARTS] END PROGRAM [ARGUMENT ...]");
  }
  const char* end = unescaped(argv[1]);
  for (int start = 0; start < starts; ++start) {
    if (!start_once(end, argv + 2)) {
      return fail("the program never showed the end of its first picture");
    }
  }
  return 0;
}
