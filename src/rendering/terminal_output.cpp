// Writing to the terminal directly.
#include "rendering/terminal_output.h"

#include "posix/descriptor.h"

namespace platform {

void write_to_terminal(const std::string& bytes, int fd) {
  [[maybe_unused]] const int error = write_all(fd, bytes);
}

}  // namespace platform
