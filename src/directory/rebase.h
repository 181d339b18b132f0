// What a write-back that finds the file changed since it was loaded asks of its operation: the
// directory as loaded and as it is now, and in return the entry records to write in their
// place, or none, to write nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "directory/record.h"

namespace directory {

// The sixty entry records 5-64, entry 1 first.
using EntryRecords = std::array<Record, kEntryCount>;

// The directory file as one read sees it: record 1, the entry records (zero bytes where the file
// ends) and the file's length.
struct DirectoryImage {
  Record header{};
  EntryRecords entries{};
  std::uint64_t size = 0;
};

// Given the directory as the operation loaded it and as the file holds it now, the entry records
// to write instead of the operation's own; no value when the two cannot both be kept, and then
// nothing is written.
using Rebase = std::function<std::optional<EntryRecords>(const DirectoryImage& loaded,
                                                         const DirectoryImage& now)>;

}  // namespace directory
