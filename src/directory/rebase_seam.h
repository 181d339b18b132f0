// What a write-back that finds the file changed since it was loaded asks of its operation: the
// entries as loaded and the directory as it is now, and in return the entry records to write in
// their place, or none, to write nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "directory/record.h"

namespace directory {

// The sixty entry records 5-64, whole (trailing bytes included), entry 1 first.
using EntryRecords = std::array<Record, kEntryCount>;

// The entry records as the operation loaded them (zero bytes where the file ended), and the
// file's length then.
struct LoadedEntries {
  EntryRecords entries{};
  std::uint64_t size = 0;
};

// The directory file as the write-back's read finds it: record 1, the entry records (zero bytes
// where the file ends) and the file's length.
struct DirectoryImage {
  Record header{};
  EntryRecords entries{};
  std::uint64_t size = 0;
};

// Asked at the start of a write-back, under the lock, when the file still under its name is no
// longer as it was loaded (its entry records, its length up to record 64, or the marker in
// record 1): the records to write instead, or none to write nothing.
using Rebase = std::function<std::optional<EntryRecords>(const LoadedEntries& loaded,
                                                         const DirectoryImage& now)>;

}  // namespace directory
