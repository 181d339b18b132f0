// What a plain full repaint of the rows that changed between two pictures costs in bytes: the
// yardstick next to which the bytes the program really sent are shown.
#pragma once

#include <cstddef>

#include "bench/pty_program.h"

namespace bench {

// Per changed row: a cursor move to its start, its text (UTF-8) and an erase of the rest of the
// line when it ends in blanks; then a cursor move to where the cursor ends up.
std::size_t full_repaint_bytes(const Picture& before, const Picture& after);

// Rows that differ between the two pictures.
int changed_rows(const Picture& before, const Picture& after);

// The picture of a blank terminal with the cursor at the top left.
Picture blank_picture();

}  // namespace bench
