// Small directory files for the end-to-end tests, written byte by byte: the header record with
// its marker and the sixty entries' name fields (the given names, then blank entries, whose
// names begin with five hyphens), everything else zero.
#pragma once

#include <string>
#include <vector>

#include "support/files.h"

namespace e2e {

inline constexpr std::size_t kRecordBytes = 128;
inline constexpr std::size_t kRecords = 64;
inline constexpr std::size_t kNameBytes = 24;

// Entry n (1 to 60) is record n + 4.
inline std::size_t entry_offset(int entry) {
  return (static_cast<std::size_t>(entry) + 3) * kRecordBytes;
}

inline std::string initialised_directory(const std::vector<std::string>& names) {
  std::string bytes(kRecords * kRecordBytes, '\0');
  bytes.replace(0, 10, "INITIALIII");
  for (std::size_t i = 0; i < 60; ++i) {
    std::string name = i < names.size() ? names[i] : "-----";
    name.resize(kNameBytes, ' ');
    bytes.replace(entry_offset(static_cast<int>(i) + 1), kNameBytes, name);
  }
  return bytes;
}

using testing_support::read_file;
using testing_support::write_file;

inline std::string entry_name(const std::string& directory, int entry) {
  return directory.substr(entry_offset(entry), kNameBytes);
}

}  // namespace e2e
