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
  // The exchanges of the move under way, kept so that the program's end can name them when they
  // could not be saved.
  Exchanges exchanges{};

  // The same file, table, trap and exchanges for the operation's work on the directory.
  Work work() { return {directory, entries, trap, exchanges}; }
};

}  // namespace operations
