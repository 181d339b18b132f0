// The move's and the sort's sixty entry records, made from the entry table.
#include "operations/entry_records.h"

#include <cassert>
#include <cstddef>
#include <string>

namespace operations {
namespace {

using directory::EntryRecords;
using directory::kEntryCount;

// Entry numbers start at 1 and array positions at 0, so entry 60 lands at position 59; only the
// assert catches a number outside that range.
std::size_t index_of(int entry) {
  assert(entry >= 1 && entry <= kEntryCount);
  return static_cast<std::size_t>(entry - 1);
}

}  // namespace

EntryRecords move_records(const directory::EntryTable& entries,
                          const directory::Record& last_read) {
  EntryRecords records{};
  for (int n = 1; n <= kEntryCount; ++n) {
    const std::string& image = entries.slot(n);
    // A blank slot's own image is not passed on, so any text after its dashes is dropped.
    records[index_of(n)] =
        directory::is_blank_entry(image)
            ? directory::with_blank(last_read, directory::BlankTemplate::Baud1200)
            : directory::with_image(last_read, image);
  }
  return records;
}

EntryRecords sort_records(const directory::EntryTable& entries, int count,
                          const directory::Record& last_read) {
  assert(count >= 0 && count <= kEntryCount);
  EntryRecords records{};
  for (int n = 1; n <= kEntryCount; ++n) {
    // With a count of 58, slots 59 and 60 are not read and become blanks. Slots up to the count
    // get no blank test here, so the caller must already have left blank entries out.
    records[index_of(n)] =
        n <= count ? directory::with_image(last_read, entries.slot(n))
                   : directory::with_blank(last_read, directory::BlankTemplate::Baud300);
  }
  return records;
}

}  // namespace operations
