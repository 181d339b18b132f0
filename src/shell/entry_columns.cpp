// The column table of the exports and the import, and the text forms of the fields.
#include "shell/entry_columns.h"

#include <algorithm>
#include <array>

#include "codepage/cp437_text.h"

namespace shell {
namespace {

namespace field = directory::field;

// Only `text` is meaningful here; `number` keeps its default, so readers must check `kind` before
// using either member.
constexpr EntryColumn text_column(std::string_view name, directory::TextField text) {
  return {name, ColumnKind::Text, text, {}};
}
constexpr EntryColumn number_column(std::string_view name, directory::IntField number) {
  return {name, ColumnKind::Number, {0, 0}, number};
}

// The record layout's order.
constexpr std::array kColumns = {
    EntryColumn{"entry", ColumnKind::Entry},
    EntryColumn{"blank", ColumnKind::Blank},
    text_column("name", field::kName),
    text_column("phone", field::kPhone),
    number_column("phone_length", field::kPhoneLength),
    text_column("baud", field::kBaud),
    text_column("parity", field::kParity),
    text_column("data_bits", field::kDataBits),
    text_column("stop_bits", field::kStopBits),
    text_column("echo", field::kEcho),
    text_column("mesg", field::kMesg),
    number_column("strip", field::kStrip),
    text_column("field_26", field::kField26),
    text_column("pace_characters", field::kPaceCharacters),
    number_column("pace", field::kPace),
    EntryColumn{"trailing", ColumnKind::Trailing},
    EntryColumn{"header_marker", ColumnKind::HeaderMarker},
    EntryColumn{"digest", ColumnKind::Digest},
};

constexpr std::string_view kHexDigits = "0123456789abcdef";

}  // namespace

// The span views a table with static storage, so it stays valid for the whole run.
std::span<const EntryColumn> entry_columns() {
  return kColumns;
}

// Matches the whole name exactly, case included, and returns a copy of the entry.
std::optional<EntryColumn> column_named(std::string_view name) {
  const auto* found =
      std::find_if(kColumns.begin(), kColumns.end(),
                   [name](const EntryColumn& column) { return column.name == name; });
  if (found == kColumns.end()) return std::nullopt;
  return *found;
}

std::string unpadded_field(const directory::Record& record, directory::TextField field) {
  std::string text = directory::read_text(record, field);
  if (field.justify == directory::Justify::Left) {
    // "BOB  " has its last non-blank at 2, so erasing starts at 3; for an all-blank field npos + 1
    // wraps to 0 and the text becomes empty.
    text.erase(text.find_last_not_of(' ') + 1);
  } else {
    // "  7" loses its first two characters; an all-blank field gives npos, which min cuts to the
    // size, so everything goes.
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  }
  return console::field_as_utf8(text);
}

std::string trailing_hex(const directory::Record& record) {
  std::string hex;
  for (std::size_t i = directory::kImageSize; i < directory::kRecordSize; ++i) {
    // High nibble first: the byte 0x3A becomes "3a".
    hex.push_back(kHexDigits[record[i] >> 4]);
    hex.push_back(kHexDigits[record[i] & 0x0F]);
  }
  return hex;
}

std::string header_marker(const directory::Record& header) {
  // Unlike in unpadded_field, blanks are not trimmed here.
  return console::field_as_utf8(directory::read_text(header, {field::kName.offset, kMarkerLength}));
}

std::uint64_t entry_digest(const directory::Record& record) {
  constexpr std::uint64_t kOffsetBasis = 14695981039346656037ULL;
  constexpr std::uint64_t kPrime = 1099511628211ULL;
  std::uint64_t hash = kOffsetBasis;
  for (const std::uint8_t byte : record) {
    // XOR comes before the multiplication, which wraps modulo 2^64; changing the order or a
    // constant would make digests already exported stop matching.
    hash ^= byte;
    hash *= kPrime;
  }
  return hash;
}

std::string digest_hex(std::uint64_t digest) {
  std::string hex(kDigestDigits, '0');
  // Fills from the last digit back, taking the low four bits each time, so leading zeros stay:
  // 0x1f gives fourteen zeros, then "1f".
  for (std::size_t i = kDigestDigits; i-- > 0; digest >>= 4) hex[i] = kHexDigits[digest & 0x0F];
  return hex;
}

}  // namespace shell
