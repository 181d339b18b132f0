// The opening step of the move and the sort, and the not-initialised ending they share.
#include "operations/opening.h"

#include <string>

#include "console/output.h"
#include "directory/directory_file.h"
#include "trap/failure.h"

namespace operations {
namespace {

using directory::kDirectoryFileName;

[[noreturn]] void end_not_initialised(Context& context, trap::Label ending) {
  context.trap.enter(ending);
  const bool was_missing = context.directory.created();
  // Before the bell, whose Break check could end the program first.
  context.directory.remove_if_created();
  context.console.sound_bell();
  console::write_text(context.console.screen(), "KORVENT.DIR not initialized.", true);
  context.directory.close();
  const std::string name(kDirectoryFileName);
  throw trap::ProgramEnd{was_missing
                             ? "there was no " + name + " in this folder"
                             : name +
                                   " holds no dialing directory (its first record lacks the "
                                   "marker \"INITIALIII\")"};
}

}  // namespace

void open_and_check(Context& context, trap::Label ending) {
  context.directory.open(directory::Access::ReadWrite);
  if (!context.directory.check_header()) end_not_initialised(context, ending);
}

}  // namespace operations
