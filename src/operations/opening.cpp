// The opening step of the move and the sort, and the not-initialised ending they share.
#include "operations/opening.h"

#include <string>

#include "directory/directory_file.h"
#include "trap/failure.h"

namespace operations {
namespace {

using directory::kDirectoryFileName;

[[noreturn]] void end_not_initialised(Work& work, trap::Label ending, Telling& telling) {
  work.trap.enter(ending);
  const bool was_missing = work.directory.created();
  // Before the words, whose bell could end the program first on the screen.
  work.directory.remove_if_created();
  telling.not_initialised();
  work.directory.close();
  const std::string name(kDirectoryFileName);
  throw trap::ProgramEnd{was_missing
                             ? "there was no " + name + " in this folder"
                             : name +
                                   " holds no dialing directory (its first record lacks the "
                                   "marker \"INITIALIII\")"};
}

}  // namespace

void open_and_check(Work& work, trap::Label ending, Telling& telling) {
  work.directory.open(directory::Access::ReadWrite);
  if (!work.directory.check_header()) end_not_initialised(work, ending, telling);
}

}  // namespace operations
