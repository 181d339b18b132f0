// The import's work on the directory: the records the command line's import computed, written
// back through the same opening, lock, journal and write-back as the move's and the sort's.
#include <optional>

#include "directory/record.h"
#include "operations/opening.h"
#include "operations/work.h"

namespace operations {

void import_entries(Work& work, Telling& telling, const ImportChanges& changes) {
  work.trap.enter(trap::Label::ImportOpening);
  work.trap.make_in_force(trap::Handler::Import);
  open_and_check(work, trap::Label::ImportNotInitialised, telling);

  work.trap.enter(trap::Label::ImportLoading);
  const std::optional<directory::EntryRecords> records = changes(work.directory.load_records());

  work.trap.enter(trap::Label::ImportWriteBack);
  if (records) {
    work.directory.set_rebase(
        [&changes](const directory::LoadedEntries&,
                   const directory::DirectoryImage& now) -> std::optional<directory::EntryRecords> {
          if (!directory::has_marker(now.header)) return std::nullopt;
          return changes(now.entries);
        });
    work.directory.write_back(*records);
  }
  work.directory.close();
}

}  // namespace operations
