// What the three menu operations work with: the console, the directory file, the entry table
// and the failure trap, one of each for the whole run.
#pragma once

#include "console/console.h"
#include "directory/directory_file.h"
#include "directory/entry_table.h"
#include "operations/work.h"
#include "trap/trap.h"

namespace operations {

struct Context {
  console::Console& console;
  directory::DirectoryFile& directory;
  directory::EntryTable& entries;
  trap::Trap& trap;

  // The same file, table and trap for the operation's work on the directory.
  Work work() const { return {directory, entries, trap}; }
};

}  // namespace operations
