// Writing to the terminal directly.
#include "terminal/terminal_output.h"

#include <unistd.h>

#include "posix/retry.h"

namespace platform {

// Repeats the write from where the last one stopped until all bytes are out; an error or a zero
// result silently drops the rest.
void write_to_terminal(const std::string& bytes, int fd) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written =
        retry_on_eintr([&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace platform
