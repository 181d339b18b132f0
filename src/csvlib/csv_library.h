// The import's CSV library, loaded at run time when a CSV import starts, so that every other run
// of the program (the screen, the listing, the exports, a JSON import) neither maps it at start-up
// nor needs it installed.
#pragma once

#include "shell/csv_entry_points.h"

namespace platform {

// The library's name as the dynamic loader looks it up (its SONAME).
inline constexpr const char* kCsvLibraryName = "libcsv.so.3";

// Loads the library of that name and looks up the reader's entry points; the loader's words when
// it is not there or lacks one of them.
shell::CsvLoading load_csv_library(const char* name);

// libcsv.so.3, loaded on the first call and kept for the rest of the run.
const shell::CsvLoading& csv_library();

}  // namespace platform
