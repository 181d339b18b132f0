// The printer ports that stand in for the first parallel printer: a printer device, a print
// file, or none.
#pragma once

#include <memory>
#include <string_view>

#include "console/printer.h"

namespace platform {

// The port for a `--printer=` destination: a character device (status through the driver), a
// regular file or a new file in an existing folder (appended to), "none" (no printer), "spool"
// or "spool:QUEUE" (the print spool's default queue, or the named one). Anything else (a missing
// folder, a folder, a pipe) is no printer; a file named "spool" or "none" is reached as
// "./spool". An empty destination is the default: /dev/lp0 when it exists, otherwise the spool's
// default queue, which is no printer when the spool has none.
std::unique_ptr<console::PrinterPort> open_printer_port(std::string_view destination);

}  // namespace platform
