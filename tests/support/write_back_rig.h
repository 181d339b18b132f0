// What the write-back's tests share: a directory whose records all differ, the journal's name
// beside it, the failure an action raises, and what a start does before the menu, which settles
// that journal.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "directory/directory_file.h"
#include "directory/disk.h"
#include "directory/journal.h"
#include "directory/record.h"
#include "support/fake_disk.h"
#include "trap/failure.h"

namespace testing_support {

inline const std::string kJournal = "KORVENT.DIR-journal";

// A marked directory of `size` bytes whose records all differ, entries 3, 17 and 40 blank, so
// that a move and a sort both change most records.
inline std::string varied_directory(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t o = 0; o < size; ++o) {
    bytes[o] = static_cast<char>((o * 13 + o / 128 * 7) % 251);
  }
  bytes.replace(0, 10, "INITIALIII");
  for (const int entry : {3, 17, 40}) {
    const std::size_t at = static_cast<std::size_t>(entry + 3) * directory::kRecordSize;
    if (at + 5 <= size) bytes.replace(at, 5, "-----");
  }
  return bytes;
}

// The code and reason of the failure `action` raises, as "70 KORVENT.DIR: ..."; "none" when it
// raises none.
inline std::string reason_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const trap::Failure& failure) {
    return std::to_string(failure.code()) + " " + failure.reason();
  }
  return "none";
}

// What a start does before the menu: the directory opened as the listing opens it (never made),
// its journal settled, and the directory closed again.
inline directory::Recovery next_start(FakeDisk& disk) {
  directory::Settled settled = directory::open_and_settle(disk, directory::kDirectoryFileName,
                                                          directory::Access::ReadIfPresent);
  if (settled.file) settled.file->close();
  return settled.recovery;
}

}  // namespace testing_support
