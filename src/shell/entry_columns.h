// The columns of the export and the import, once for both: their names, what of the record each
// stands for, and the text forms of the fields (the field mapping of codepage/cp437_text.h, the
// trailing bytes in hexadecimal, the entry's digest).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "directory/record.h"

namespace shell {

enum class ColumnKind {
  Entry,         // the entry number, 1 to 60
  Blank,         // whether the name makes it a blank entry; read from the name, never written
  Text,          // a text field, without the blanks that pad it
  Number,        // a 16-bit integer field
  Trailing,      // the 24 trailing bytes as 48 hexadecimal digits
  HeaderMarker,  // the first ten characters of record 1
  Digest,        // the entry's 128 bytes as exported, hashed
};

struct EntryColumn {
  std::string_view name;
  ColumnKind kind;
  directory::TextField text{0, 0};  // for Text
  directory::IntField number{0};    // for Number
};

// Every column in the order of the CSV export: entry, blank, name, phone, phone_length, baud,
// parity, data_bits, stop_bits, echo, mesg, strip, field_26, pace_characters, pace, trailing,
// header_marker, digest. The JSON export has the same members in each entry, header_marker
// apart, once for the whole directory.
std::span<const EntryColumn> entry_columns();
// The column of that name; nothing for a name no export writes.
std::optional<EntryColumn> column_named(std::string_view name);

// The number of characters of the header marker the export gives.
inline constexpr std::size_t kMarkerLength = 10;
inline constexpr std::size_t kTrailingDigits = 2 * (directory::kRecordSize - directory::kImageSize);
inline constexpr std::size_t kDigestDigits = 16;

// The field's text without its padding blanks (trailing ones for a left-justified field, leading
// ones for a right-justified), in UTF-8; filling it with blanks on that side gives its bytes back.
std::string unpadded_field(const directory::Record& record, directory::TextField field);
std::string trailing_hex(const directory::Record& record);
std::string header_marker(const directory::Record& header);

// The 64-bit FNV-1a hash of the record's 128 bytes, a check against accidents between an export
// and an import (no authenticator), and its 16 lower-case hexadecimal digits.
std::uint64_t entry_digest(const directory::Record& record);
std::string digest_hex(std::uint64_t digest);

}  // namespace shell
