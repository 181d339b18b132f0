// The trap's decisions: a failure with a handler in force runs the handler in the failed
// operation's place; otherwise, or while a handler runs, the untrapped failure report.
#pragma once

#include "console/console.h"
#include "directory/directory_file.h"
#include "trap/failure.h"
#include "trap/trap.h"

namespace shell {

// Never returns: ends with trap::ProgramEnd.
[[noreturn]] void handle_failure(const trap::Failure& failure, trap::Trap& trap,
                                 console::Console& console, directory::DirectoryFile& directory);

// A line end, the failure text, " in line ", the label, a line end; then the program end.
[[noreturn]] void report_untrapped(int code, trap::Label point, console::Console& console);

}  // namespace shell
