// The directory as text for other programs: every entry by number with every field of its record
// decoded, as CSV (RFC 4180, a header row) or as JSON.
#pragma once

#include <string>

#include "operations/work.h"

namespace shell {

// One row per entry, 1 to 60, after a header row of the column names (entry_columns.h): entry,
// blank, name, phone, phone_length, baud, parity, data_bits, stop_bits, echo, mesg, strip,
// field_26, pace_characters, pace, trailing, header_marker, digest. Lines end with CR LF; text
// fields are always quoted, quotes in them doubled.
std::string directory_as_csv(const operations::DirectoryRecords& records);

// {"header_marker": ..., "entries": [{"entry": 1, "blank": false, "name": ..., "digest": ...},
// ...]}, the fields in the same order and with the same names as the CSV columns.
std::string directory_as_json(const operations::DirectoryRecords& records);

}  // namespace shell
