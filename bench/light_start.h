// A start timed as lightly as a program on a pseudo-terminal can be watched: the program is
// spawned (vfork and exec, no copy of the benchmark's memory), and its output is read into a
// buffer, nothing else done with it, until it ends with the bytes its whole first picture ends
// with. No emulator, no look at the picture: what a picture takes to be right is checked once,
// beforehand, by the heavier sessions.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct LightStart {
  double ms = 0;           // from before the spawn until the last byte of the picture is read
  double page_faults = 0;  // ru_minflt + ru_majflt of the reaped child, from its spawn on
  double peak_kib = 0;     // VmHWM once the picture is shown (ru_maxrss holds the benchmark's)
};

// Starts `command` in `folder` on a fresh 25x80 pseudo-terminal (TERM=xterm-256color, C.UTF-8),
// reads until `expected_size` bytes have come and the output ends with `end`, then types `quit`
// and reaps the program. Throws when the picture does not come within a few seconds.
LightStart time_light_start(const std::vector<std::string>& command,
                            const std::filesystem::path& folder, std::size_t expected_size,
                            std::string_view end, std::string_view quit);

}  // namespace bench
