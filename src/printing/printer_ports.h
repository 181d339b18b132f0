// The printer ports that stand in for the first parallel printer: a printer device, a print
// file, the print spool, or none.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "output/printer.h"

namespace platform {

// The port for a `--printer=` destination: a character device (status through the driver), a
// regular file or a new file in an existing folder (appended to), "none" (no printer), "-"
// (standard output, given the listing's bytes), or the print spool: "spool" or "spool:QUEUE"
// (the default queue, or the named one, given the listing's bytes when it has no driver and text
// when it has one), "spool-raw[:QUEUE]" and "spool-text[:QUEUE]" (the same queues, always given
// the bytes, or always text). Anything else (a missing folder, a folder, a pipe, a terminal, a
// name under /dev that is no character device) is no printer; a file named like one of the
// words is reached as "./spool" or "./-". An empty destination is the default: /dev/lp0 when it
// is a printer device, otherwise the spool's default queue, which is no printer when the spool
// has none.
std::unique_ptr<console::PrinterPort> open_printer_port(std::string_view destination);

// What is wrong with a `--printer=` destination before the program starts, in plain words;
// nothing when it can be used. Refused: a path that is a folder, a path in a folder that does
// not exist or that names no device and no file (a pipe, a socket), a terminal, a name under
// /dev that does not exist or is no character device (never made a file), a spool queue the
// scheduler does not know (the words name the queues it has), and "-" when standard output is
// not open, is a terminal or is one of `kept_files`. The default printer and the default queue
// are looked for only when first printed to, and a scheduler that does not answer now may answer
// then, so neither is refused here; the spool's library is loaded only when a queue is named.
// `kept_files` are files that are never a print file (the directory file and its journal): a
// destination that is one of them, by device and inode or, not made yet, by a name of the same
// folder that differs at most in letter case, is refused.
std::optional<std::string> printer_destination_problem(
    std::string_view destination, std::span<const std::string> kept_files = {});

}  // namespace platform
