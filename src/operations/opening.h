// The opening step the move and the sort share: open the directory for writing and check its
// marker, with the not-initialised ending when the marker is missing.
#pragma once

#include "operations/context.h"
#include "trap/trap.h"

namespace operations {

// Opens the directory for reading and writing and checks record 1 for the marker. Without it,
// the not-initialised ending, carried out in the step `ending`: the bell, "KORVENT.DIR not
// initialized." as a line, every file closed, the program end. A file this opening had to make
// is taken away again first, so the folder is left as it was found.
void open_and_check(Context& context, trap::Label ending);

}  // namespace operations
