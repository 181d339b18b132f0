// The exports, by the column table of entry_columns.h. Text fields go out as UTF-8 by the field
// mapping of codepage/cp437_text.h, without the blanks that pad them to their width: filling a
// text to the field's width with blanks on that side gives back the field's bytes. Integers are
// the signed 16-bit values; the trailing bytes are 48 hexadecimal digits; the digest is that of
// the entry's 128 bytes as exported.
#include "shell/export_text.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "directory/record.h"
#include "shell/entry_columns.h"

namespace shell {
namespace {

using directory::Record;

// One value of one entry: a text, a whole number or a truth.
using Value = std::variant<std::string, int, bool>;

Value value_of(const EntryColumn& column, int entry, const Record& record, const Record& header) {
  switch (column.kind) {
    case ColumnKind::Entry:
      return entry;
    case ColumnKind::Blank:
      return directory::is_blank_entry(directory::read_text(record, directory::field::kPrefix));
    case ColumnKind::Text:
      return unpadded_field(record, column.text);
    case ColumnKind::Number:
      return int{directory::read_int(record, column.number)};
    case ColumnKind::Trailing:
      return trailing_hex(record);
    case ColumnKind::HeaderMarker:
      return header_marker(header);
    case ColumnKind::Digest:
      return digest_hex(entry_digest(record));
  }
  return std::string();
}

// A quoted field of RFC 4180: quotes doubled inside.
std::string csv_quoted(std::string_view text) {
  std::string field = "\"";
  for (const char c : text) {
    if (c == '"') field.push_back('"');
    field.push_back(c);
  }
  field.push_back('"');
  return field;
}

std::string csv_field(const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return csv_quoted(*text);
  if (const auto* truth = std::get_if<bool>(&value)) return *truth ? "true" : "false";
  return std::to_string(std::get<int>(value));
}

const Record& entry_record(const operations::DirectoryRecords& records, int entry) {
  return records.entries[static_cast<std::size_t>(entry - 1)];
}

}  // namespace

std::string directory_as_csv(const operations::DirectoryRecords& records) {
  constexpr std::string_view kLineEnd = "\r\n";
  std::string csv;
  std::string_view separator;
  for (const EntryColumn& column : entry_columns()) {
    csv += separator;
    csv += column.name;
    separator = ",";
  }
  csv += kLineEnd;
  for (int entry = 1; entry <= directory::kEntryCount; ++entry) {
    separator = {};
    for (const EntryColumn& column : entry_columns()) {
      csv += separator;
      csv += csv_field(value_of(column, entry, entry_record(records, entry), records.header));
      separator = ",";
    }
    csv += kLineEnd;
  }
  return csv;
}

std::string directory_as_json(const operations::DirectoryRecords& records) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (int entry = 1; entry <= directory::kEntryCount; ++entry) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const EntryColumn& column : entry_columns()) {
      if (column.kind == ColumnKind::HeaderMarker) continue;
      std::visit([&](const auto& value) { object[std::string(column.name)] = value; },
                 value_of(column, entry, entry_record(records, entry), records.header));
    }
    entries.push_back(std::move(object));
  }
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document["header_marker"] = header_marker(records.header);
  document["entries"] = std::move(entries);
  return document.dump(2) + "\n";
}

}  // namespace shell
