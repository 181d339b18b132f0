// The sixty entry records a test hands to a write-back, made as the record buffer would make
// them: over the trailing bytes of record 64 as the file loaded it.
#pragma once

#include <optional>
#include <string>

#include "directory/directory_file.h"
#include "directory/entry_table.h"
#include "directory/record.h"

namespace testing_support {

// Every slot of `entries` as its record; with `blanks`, a slot that is a blank entry as one from
// that template, as the move writes it.
inline directory::EntryRecords slot_records(
    const directory::DirectoryFile& file, const directory::EntryTable& entries,
    std::optional<directory::BlankTemplate> blanks = std::nullopt) {
  const directory::Record& last_read = file.loaded_records().back();
  directory::EntryRecords records{};
  for (int n = 1; n <= directory::kEntryCount; ++n) {
    const std::string& image = entries.slot(n);
    records[static_cast<std::size_t>(n - 1)] = blanks && directory::is_blank_entry(image)
                                                   ? directory::with_blank(last_read, *blanks)
                                                   : directory::with_image(last_read, image);
  }
  return records;
}

// Sixty blank entries from `blank`.
inline directory::EntryRecords blank_records(const directory::DirectoryFile& file,
                                             directory::BlankTemplate blank) {
  directory::EntryRecords records{};
  records.fill(directory::with_blank(file.loaded_records().back(), blank));
  return records;
}

}  // namespace testing_support
