// The start-up's recovery of a write-back cut short.
#include "shell/recovery.h"

#include "directory/directory_file.h"
#include "directory/journal.h"
#include "trap/failure.h"

namespace shell {
namespace {

// The real file behind the name; a link the disk will not follow is left to the operations,
// whose openings refuse it.
std::string real_name_of(directory::Disk& disk, const std::string& name) {
  try {
    return disk.real_name(name);
  } catch (const trap::Failure&) {
    return name;
  }
}

bool something_under(directory::Disk& disk, const std::string& name) {
  return disk.read_file(name, 0).kind != directory::EntryKind::Missing;
}

}  // namespace

// Nothing is opened while nothing is under the journal's name, beside the real file or beside
// the link to it: a directory that cannot be opened is then a matter for the operation that
// opens it.
std::optional<std::string> put_back_interrupted_write_back(directory::Disk& disk,
                                                           directory::LockPatience patience) {
  std::string journal = directory::journal_name(directory::kDirectoryFileName);
  const auto refusal = [&disk, &journal](const std::string& why) {
    const std::string name = disk.name_in_use(directory::kDirectoryFileName);
    return "cannot put back " + name + " from " + journal + " after a write-back cut short (" +
           why + "); both files are kept";
  };
  try {
    const std::string name = disk.name_in_use(directory::kDirectoryFileName);
    const std::string real = real_name_of(disk, name);
    journal = directory::journal_name(real);
    directory::sweep_aside_journal(disk, real);
    if (!something_under(disk, journal)) {
      if (real == name || !something_under(disk, directory::journal_name(name))) {
        return std::nullopt;
      }
      journal = directory::journal_name(name);
    }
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
