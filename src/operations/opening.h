// The opening step the move and the sort share: open the directory for writing and check its
// marker, with the not-initialised ending when the marker is missing.
#pragma once

#include "operations/work.h"
#include "trap/trap.h"

namespace operations {

// Opens the directory for reading and writing and checks record 1 for the marker. Without it,
// the not-initialised ending, carried out in the step `ending`: a file this opening had to make
// is taken away again (so the folder is left as it was found), `telling` gives the ending's
// words, every file is closed, and the program ends.
void open_and_check(Work& work, trap::Label ending, Telling& telling);

}  // namespace operations
