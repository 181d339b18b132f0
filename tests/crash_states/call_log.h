// The lines the call recorder writes, read back as calls: the program's file-system calls on
// one folder and its files, in the order it made them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crash_states {

struct Call {
  enum class Kind {
    Open,       // name (or "." for the folder) opened as fd, with flags
    Write,      // bytes written at offset on fd
    Truncate,   // fd cut or extended to length
    Allocate,   // room allocated on fd: mode (flags), offset, length
    Fsync,      // fd's file (or the folder) put on the disk
    Fdatasync,  // fd's data and length put on the disk
    Sync,       // everything put on the disk
    Unlink,     // name removed from the folder
    Rename,     // name renamed to other
    Close,      // fd closed
    Dup,        // fd copied as other_fd
    Unknown,    // a call the record cannot follow: name says what
  };
  Kind kind = Kind::Unknown;
  std::string name;
  std::string other;
  int fd = -1;
  int other_fd = -1;
  int flags = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::string bytes;
};

// The calls of a record; a line that is not one of the recorder's raises std::runtime_error.
std::vector<Call> read_call_log(std::string_view text);

}  // namespace crash_states
