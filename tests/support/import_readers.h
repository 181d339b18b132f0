// The import's two readers behind one call, for the tests that run a case in both forms. CSV is
// read through libcsv as the program loads it: the tests run the real reader on the real library.
#pragma once

#include <stdexcept>
#include <string_view>

#include "csvlib/csv_library.h"
#include "shell/import_text.h"

namespace testing_support {

enum class ImportFormat { Csv, Json };

// The program's CSV library; a test cannot run without it.
inline const shell::CsvLibrary& csv_library() {
  const shell::CsvLoading& loading = platform::csv_library();
  if (!loading.library) throw std::runtime_error("no CSV library: " + loading.trouble);
  return *loading.library;
}

inline shell::ImportReading read_import(std::string_view input, ImportFormat format) {
  return format == ImportFormat::Csv ? shell::read_csv_import(input, csv_library())
                                     : shell::read_json_import(input);
}

}  // namespace testing_support
