// The import's reading of its input, the export's inverse: CSV (RFC 4180, a header row of the
// export's column names) or JSON (the export's members), read and checked whole before the
// directory is opened. What it gives is, for each entry the input names, the bytes of the fields
// it gives, in their places in the record; or the problems, one line each.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directory/record.h"
#include "shell/csv_entry_points.h"

namespace shell {

// The most the import reads from its input: a whole export is some 40 KiB.
inline constexpr std::size_t kImportLimit = std::size_t{1} << 20;

// One entry as the input gives it.
struct EntryEdit {
  int entry = 0;
  // Where a problem with the entry is told: "line 7" (CSV), "entry 7" (JSON).
  std::string where;
  // How its blank column is named there: "line 7, column blank", "entry 7, member blank".
  std::string blank_where;
  // The bytes of the fields given, in their places; `given` marks them.
  directory::Record bytes{};
  std::bitset<directory::kRecordSize> given;
  bool phone_given = false;
  bool phone_length_given = false;
  // The number of characters of the phone text as given, which a changed phone's length follows.
  std::int16_t phone_text_length = 0;
  std::optional<bool> blank;
  // A whole exported row: every field is given.
  std::optional<std::uint64_t> digest;
};

struct ImportReading {
  std::vector<EntryEdit> edits;  // in the order of the input
  std::vector<std::string> problems;
};

// Reads and checks all of `input`: its size, UTF-8 (a byte order mark at the start is skipped),
// the form (CSV: quoted or unquoted fields, CR LF or LF line ends, a last line without its line
// end, empty lines; JSON that parses, without repeated members), the column or member names,
// the entry numbers (each 1 to 60, once), and every value by its field: texts of code page 437
// pictures (U+2400 for byte 0) that fit their fields, numbers -32768 to 32767, the trailing
// bytes as 48 hexadecimal digits, the digest as 16, the header marker "INITIALIII". A row with
// `digest` gives every field. An empty cell is an empty text, all blanks in its field.
// CSV is read through libcsv's entry points, as `library` gives them.
ImportReading read_csv_import(std::string_view input, const CsvLibrary& library);
ImportReading read_json_import(std::string_view input);

}  // namespace shell
