// The start-up's recovery of a write-back cut short.
#include "shell/recovery.h"

#include "directory/directory_file.h"
#include "directory/journal.h"
#include "trap/failure.h"

namespace shell {

// Nothing is opened while nothing is under the journal's name: a directory that cannot be
// opened is then a matter for the operation that opens it.
std::optional<std::string> put_back_interrupted_write_back(directory::Disk& disk,
                                                           directory::LockPatience patience) {
  const auto refusal = [&disk](const std::string& why) {
    const std::string name = disk.name_in_use(directory::kDirectoryFileName);
    return "cannot put back " + name + " from " + directory::journal_name(name) +
           " after a write-back cut short (" + why + "); both files are kept";
  };
  try {
    const std::string journal =
        directory::journal_name(disk.name_in_use(directory::kDirectoryFileName));
    if (disk.read_file(journal, 0).kind == directory::EntryKind::Missing) return std::nullopt;
    directory::Settled settled = directory::open_and_settle(
        disk, directory::kDirectoryFileName, directory::Access::ReadIfPresent, patience);
    if (settled.file) settled.file->close();
    if (settled.recovery == directory::Recovery::NoLocks) {
      return refusal(
          "the file system gives no locks, so another korvent-reorg may be writing "
          "it; remove the journal by hand once none is running");
    }
  } catch (const trap::Failure& failure) {
    return refusal(trap::reason_or_text(failure));
  }
  return std::nullopt;
}

}  // namespace shell
