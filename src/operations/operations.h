// The three operations of the main menu. Each returns to the menu or ends the program itself.
#pragma once

#include "operations/context.h"

namespace operations {

// Choice 1: the entry grid, exchanges by number, the whole directory written back.
void move_entries(Context& context);
// Choice 2: the listing title, heading and sixty entry lines on the printer.
void print_directory(Context& context);
// Choice 3: after a yes-or-no question, the entries sorted by their record images.
void sort_directory(Context& context);

}  // namespace operations
