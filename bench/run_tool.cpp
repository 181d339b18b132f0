// fork and exec, without a shell in between, so paths need no quoting.
#include "bench/run_tool.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// The child points its output at /dev/null and becomes the command, while the parent waits for it.
// A failed fork, a death by signal and a non-zero status all come back as false.
bool run_to_end(const std::vector<std::string>& command) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    std::vector<char*> arguments;
    arguments.reserve(command.size() + 1);
    for (const std::string& argument : command) {
      arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    ::execvp(arguments[0], arguments.data());
    // Reached when execvp fails; _exit skips the exit handlers and stdio buffers copied from the
    // parent.
    _exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench
