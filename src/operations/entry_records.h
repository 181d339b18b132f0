// The sixty entry records the move and the sort write back, made from the entry table as the
// record buffer would make them: every record carries the trailing bytes of the last record read.
#pragma once

#include "directory/entry_table.h"
#include "directory/rebase_seam.h"
#include "directory/record.h"

namespace operations {

// The move's records for the table `entries`: each slot's image, a slot that begins with five
// dashes as a 1200-baud blank entry, over the trailing bytes of `last_read`.
directory::EntryRecords move_records(const directory::EntryTable& entries,
                                     const directory::Record& last_read);

// The sort's records: slots 1 to `count` (0 to 60) as entries 1 to count, then 300-baud blank
// entries up to entry 60, over the trailing bytes of `last_read`.
directory::EntryRecords sort_records(const directory::EntryTable& entries, int count,
                                     const directory::Record& last_read);

}  // namespace operations
