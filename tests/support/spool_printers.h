// How a failing check shows the print spool's values (support/printers.h has the core rooms').
#pragma once

#include <ostream>

#include "spool/spool_status.h"
#include "support/printers.h"

namespace platform {

inline void PrintTo(DocumentKind kind, std::ostream* out) {
  testing_support::print_enum(
      out, "DocumentKind", kind,
      {{DocumentKind::Raw, "Raw"}, {DocumentKind::Text, "Text"}, {DocumentKind::Ascii, "Ascii"}});
}

inline void PrintTo(JobProgress progress, std::ostream* out) {
  testing_support::print_enum(out, "JobProgress", progress,
                              {{JobProgress::Waiting, "Waiting"},
                               {JobProgress::Finished, "Finished"},
                               {JobProgress::Failed, "Failed"}});
}

}  // namespace platform
