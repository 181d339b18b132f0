// The import's readers under the fuzzer, one target for each form: whatever the input, a reading
// either has problems and no edits, or edits of entries 1 to 60, each once, whose given bytes lie
// in the fields (never beyond the record), a whole row wherever a digest is given; and a directory
// made of the same bytes, exported in that form, reads back without a problem and changes nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "operations/work.h"
#include "shell/export_text.h"
#include "shell/import_plan.h"
#include "shell/import_text.h"
#include "support/import_readers.h"

namespace fuzzing {

inline void check_reading(const shell::ImportReading& reading) {
  if (!reading.problems.empty()) {
    expect(reading.edits.empty(), "a reading with problems has no edits");
    return;
  }
  std::set<int> entries;
  for (const shell::EntryEdit& edit : reading.edits) {
    expect(edit.entry >= 1 && edit.entry <= 60, "an edit names an entry from 1 to 60");
    expect(entries.insert(edit.entry).second, "an entry is edited once");
    if (edit.digest) expect(edit.given.all(), "a row with a digest gives every byte");
  }
}

// The fuzzer's bytes as the entry records of a directory with its marker.
inline operations::DirectoryRecords directory_of(std::string_view bytes) {
  operations::DirectoryRecords records;
  std::copy_n("INITIALIII", 10, records.header.begin());
  std::size_t at = 0;
  for (directory::Record& record : records.entries) {
    for (std::uint8_t& byte : record)
      byte = at < bytes.size() ? static_cast<std::uint8_t>(bytes[at++]) : 0;
  }
  return records;
}

inline void check_round_trip(std::string_view bytes, testing_support::ImportFormat format) {
  const operations::DirectoryRecords file = directory_of(bytes);
  const std::string exported = format == testing_support::ImportFormat::Csv
                                   ? shell::directory_as_csv(file)
                                   : shell::directory_as_json(file);
  const shell::ImportReading reading = testing_support::read_import(exported, format);
  expect(reading.problems.empty(), "an export reads back without a problem");
  const shell::ImportPlan plan = shell::plan_import(reading.edits, file.entries);
  expect(plan.changes.empty() && plan.conflicts.empty() && plan.problems.empty(),
         "an export read back changes nothing");
}

inline int fuzz_import(const std::uint8_t* data, std::size_t size,
                       testing_support::ImportFormat format) {
  InputReader input(data, size);
  const std::string_view text = input.rest();
  check_reading(testing_support::read_import(text, format));
  check_round_trip(text, format);
  return 0;
}

}  // namespace fuzzing
