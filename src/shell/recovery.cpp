// The start-up's recovery of a write-back cut short.
#include "shell/recovery.h"

#include "directory/directory_file.h"
#include "directory/journal.h"
#include "trap/failure.h"

namespace shell {

// Nothing is opened while nothing is under the journal's name: a directory that cannot be
// opened is then a matter for the operation that opens it.
std::optional<std::string> put_back_interrupted_write_back(directory::Disk& disk) {
  try {
    const std::string name = disk.name_in_use(directory::kDirectoryFileName);
    directory::sweep_aside_journal(disk, name);
    const std::string journal = directory::journal_name(name);
    if (disk.read_file(journal, 0).kind == directory::EntryKind::Missing) return std::nullopt;
    directory::Settled settled = directory::open_and_settle(disk, directory::kDirectoryFileName,
                                                            directory::Access::ReadIfPresent);
    if (settled.file) settled.file->close();
  } catch (const trap::Failure& failure) {
    const std::string name = disk.name_in_use(directory::kDirectoryFileName);
    return "cannot put back " + name + " from " + directory::journal_name(name) +
           " after a write-back cut short (" + trap::reason_or_text(failure) +
           "); both files are kept";
  }
  return std::nullopt;
}

}  // namespace shell
