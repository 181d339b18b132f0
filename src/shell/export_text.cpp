// The columns of an export, once for both forms. Text fields go out as UTF-8 by the field
// mapping of console/cp437_text.h, without the blanks that pad them to their width (trailing
// ones for a left-justified field, leading ones for the right-justified phone and baud fields):
// filling a text to the field's width with blanks on that side gives back the field's bytes.
// Integers are the signed 16-bit values; the trailing bytes are 48 hexadecimal digits.
#include "shell/export_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "codepage/cp437_text.h"
#include "directory/record.h"

namespace shell {
namespace {

using directory::Record;

constexpr std::size_t kMarkerLength = 10;

struct EntryNumber {};
struct BlankMark {};
struct TrailingBytes {};
using Source =
    std::variant<EntryNumber, BlankMark, directory::TextField, directory::IntField, TrailingBytes>;

struct Column {
  std::string_view name;
  Source source;
};

// The record layout's order.
const Column kColumns[] = {
    {"entry", EntryNumber{}},
    {"blank", BlankMark{}},
    {"name", directory::field::kName},
    {"phone", directory::field::kPhone},
    {"phone_length", directory::field::kPhoneLength},
    {"baud", directory::field::kBaud},
    {"parity", directory::field::kParity},
    {"data_bits", directory::field::kDataBits},
    {"stop_bits", directory::field::kStopBits},
    {"echo", directory::field::kEcho},
    {"mesg", directory::field::kMesg},
    {"strip", directory::field::kStrip},
    {"field_26", directory::field::kField26},
    {"pace_characters", directory::field::kPaceCharacters},
    {"pace", directory::field::kPace},
    {"trailing", TrailingBytes{}},
};

// The field's text without its padding blanks.
std::string unpadded(const Record& record, directory::TextField field) {
  std::string text = directory::read_text(record, field);
  if (field.justify == directory::Justify::Left) {
    text.erase(text.find_last_not_of(' ') + 1);
  } else {
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  }
  return console::field_as_utf8(text);
}

std::string trailing_hex(const Record& record) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = directory::kImageSize; i < directory::kRecordSize; ++i) {
    hex.push_back(kDigits[record[i] >> 4]);
    hex.push_back(kDigits[record[i] & 0x0F]);
  }
  return hex;
}

std::string header_marker(const Record& header) {
  return console::field_as_utf8(
      directory::read_text(header, {directory::field::kName.offset, kMarkerLength}));
}

// One value of one entry: a text, a whole number or a truth.
using Value = std::variant<std::string, int, bool>;

Value value_of(const Column& column, int entry, const Record& record) {
  struct Reader {
    int entry;
    const Record& record;
    Value operator()(EntryNumber) const { return entry; }
    Value operator()(BlankMark) const {
      return directory::is_blank_entry(directory::read_text(record, directory::field::kPrefix));
    }
    Value operator()(directory::TextField field) const { return unpadded(record, field); }
    Value operator()(directory::IntField field) const {
      return int{directory::read_int(record, field)};
    }
    Value operator()(TrailingBytes) const { return trailing_hex(record); }
  };
  return std::visit(Reader{entry, record}, column.source);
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
  for (const Column& column : kColumns) {
    csv += column.name;
    csv += ',';
  }
  csv += "header_marker";
  csv += kLineEnd;
  const std::string marker = csv_quoted(header_marker(records.header));
  for (int entry = 1; entry <= directory::kEntryCount; ++entry) {
    for (const Column& column : kColumns) {
      csv += csv_field(value_of(column, entry, entry_record(records, entry)));
      csv += ',';
    }
    csv += marker;
    csv += kLineEnd;
  }
  return csv;
}

std::string directory_as_json(const operations::DirectoryRecords& records) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (int entry = 1; entry <= directory::kEntryCount; ++entry) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const Column& column : kColumns) {
      std::visit([&](const auto& value) { object[std::string(column.name)] = value; },
                 value_of(column, entry, entry_record(records, entry)));
    }
    entries.push_back(std::move(object));
  }
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document["header_marker"] = header_marker(records.header);
  document["entries"] = std::move(entries);
  return document.dump(2) + "\n";
}

}  // namespace shell
