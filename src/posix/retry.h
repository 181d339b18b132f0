// System calls that a signal can interrupt are called again until they are not interrupted.
#pragma once

#include <cerrno>

namespace platform {

// Calls `call` until it does not fail with EINTR; its last result. `call` returns -1 (or a
// negative value) with errno set on failure, as system calls do.
template <typename Call>
auto retry_on_eintr(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace platform
