// The work of the operations on the directory, apart from their dialogue: opening, loading,
// rearranging and writing back the entries, and reading and formatting the listing. The screen's
// dialogue (operations.h) and the command-line actions of the shell both run this same code, so
// they share one opening, lock, journal, change guard and failure trap.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include "directory/directory_file.h"
#include "directory/entry_table.h"
#include "directory/record.h"
#include "operations/rebase.h"
#include "output/printer.h"
#include "trap/trap.h"

namespace operations {

struct Work {
  directory::DirectoryFile& directory;
  directory::EntryTable& entries;
  trap::Trap& trap;
  // The exchanges of the move under way, in the order they were made; empty outside a move.
  Exchanges& exchanges;
};

// What the work says while it goes on. The screen's dialogue shows it; an action has no screen
// and keeps only what its line on standard error needs.
class Telling {
 public:
  virtual ~Telling() = default;
  // The words of the not-initialised ending, between taking away a file the opening made and
  // closing: on the screen the bell and "KORVENT.DIR not initialized." as a line.
  virtual void not_initialised() = 0;
  // A pass of the sort begins: on the screen its dot, shown at once.
  virtual void sorting_pass() {}
};

// Whether `number` names an entry, 1 to 60.
bool is_entry_number(int number);

// The move's work: its handler made the one in force, open and check, all sixty entries loaded,
// then `rearrange` (which exchanges slots through exchange_entries), then every slot written back
// (blank entries from the 1200-baud template) and the file closed. When another program changed
// the file meanwhile, the exchanges are carried over onto the file as it is then, or, where the
// changes overlap, nothing is written.
void move_directory(Work& work, Telling& telling, const std::function<void()>& rearrange);

// Exchanges the slots `first` and `second` (each 1 to 60) and keeps the exchange in the list.
void exchange_entries(Work& work, int first, int second);

// The sort's work, once it is confirmed: its handler made the one in force, open and check, the
// entries that are not blank collected, the passes until one exchanges nothing, the write-back
// with 300-baud blank entries after the sorted ones, and the file closed.
void sort_entries(Work& work, Telling& telling);

// What the import asks of the entry records as loaded: the records to write in their place, or
// none to write nothing.
using ImportChanges =
    std::function<std::optional<directory::EntryRecords>(const directory::EntryRecords& loaded)>;

// The import's work: its handler made the one in force, open and check, the sixty entry records
// loaded whole (trailing bytes included), `changes` asked for the records to write, and those
// written back in one write-back, each record exactly as given (no blank template, no trailing
// bytes taken from another record), and the file closed. No records, or the records as loaded,
// write nothing at all. When another program changed the file after the load, `changes` is asked
// again over the file as it is then.
void import_entries(Work& work, Telling& telling, const ImportChanges& changes);

// The listing's work: the file opened for reading with `access`, record 1 and the entry records
// read and the file closed, then the title, the heading and sixty entry lines on `printer` and
// the end of the document. With Access::ReadIfPresent a missing file prints nothing and gives
// false.
bool write_listing(Work& work, console::PrinterStream& printer, directory::Access access);

// Every record the listing reads, as it reads them: record 1 and the sixty entry records.
struct DirectoryRecords {
  directory::Record header{};
  std::array<directory::Record, directory::kEntryCount> entries{};
};

// Reads the directory as the listing does (no marker test; a missing file is not made and gives
// no value), with the listing's step for its failures, and closes it.
std::optional<DirectoryRecords> read_directory(Work& work);

}  // namespace operations
