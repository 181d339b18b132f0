// The move's exchanges, kept as the user typed them, and what the move and the sort write when
// another program changed the directory file while they had it loaded: the move carries its
// exchanges over onto the file as it is now, the sort sorts the entries the file holds now.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "directory/entry_table.h"
#include "directory/rebase_seam.h"

namespace operations {

// Two entry numbers, each 1 to 60, whose slots were exchanged.
struct Exchange {
  int first;
  int second;
};
using Exchanges = std::vector<Exchange>;

// The move's exchanges carried over onto the file as it is now. They can be when the file is
// still an initialised directory, no shorter than it was loaded, and every entry that the
// exchanges moved still holds the record it held when loaded: then the exchanges, applied in
// order to the entries on the disk, keep both the user's new order and the other program's
// changes to the entries the user did not move. Records 1-4 are never written, so a change there
// other than to the marker stands in nobody's way. No value when the changes overlap.
std::optional<directory::EntryRecords> rebase_exchanges(const directory::LoadedEntries& loaded,
                                                        const directory::DirectoryImage& now,
                                                        std::span<const Exchange> exchanges);

// The slots of the table loaded from `loaded` after `exchanges`: whether the list accounts for
// every slot of `entries` the move is about to write.
bool accounts_for(std::span<const Exchange> exchanges, const directory::LoadedEntries& loaded,
                  const directory::EntryTable& entries);

// The exchanges that would have changed the file, named for the user to make again:
// "entries 1 and 2, 3 and 60 were not exchanged". Empty when no exchange changes anything.
std::string not_exchanged(std::span<const Exchange> exchanges);

// What the sort writes for the file as it is now: its entries that are not blank entries,
// sorted, then 300-baud blank entries up to entry 60. No value when the file is no longer an
// initialised directory.
std::optional<directory::EntryRecords> sort_again(const directory::DirectoryImage& now);

}  // namespace operations
