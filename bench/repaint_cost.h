// The least bytes an ANSI terminal needs to go from one picture to the next: the yardstick
// next to which the bytes the program really sent are shown.
#pragma once

#include <cstddef>

#include "bench/pty_program.h"

namespace bench {

// The cheaper of two ways: the changed cells written where they differ (a run of unchanged
// cells written over when that is shorter than a cursor move, a row's blank end erased), or a
// clear followed by the new picture's text; then the cursor moved to where it ends up. Each
// cursor move is the shortest of the usual controls (CUP, CUF, CHA, a backspace, CR and LFs),
// or the cells it passes written over where they already show what they must.
std::size_t least_bytes(const Picture& before, const Picture& after);

// The bytes of `after` drawn on a terminal whose picture is not known: a clear, the cells, the
// cursor moved to where it ends up.
std::size_t bytes_from_clear(const Picture& after);

// Rows that differ between the two pictures.
int changed_rows(const Picture& before, const Picture& after);

// The picture of a blank terminal with the cursor at the top left.
Picture blank_picture();

}  // namespace bench
