// The import's readers: CSV through libcsv (strict RFC 4180, blanks kept as part of a field),
// whose entry points the caller hands in; JSON through nlohmann-json's event interface (so that a
// repeated member is seen, which the library's own objects would keep once). Both give rows of
// named cells, which one check turns into the bytes of the fields they give.
#include "shell/import_text.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "codepage/cp437_text.h"
#include "shell/entry_columns.h"

namespace shell {
namespace {

using directory::Record;

// ---------------------------------------------------------------------------------------------
// UTF-8

// The length of the well-formed UTF-8 sequence at `at` and its code point; nothing for a sequence
// cut short, overlong, a surrogate or beyond U+10FFFF.
std::optional<std::pair<std::size_t, char32_t>> code_point_at(std::string_view text,
                                                              std::size_t at) {
  // The bytes are taken as unsigned because a plain char may be signed, and a lead byte such as
  // 0xE2 would then compare as negative. The caller has to pass an `at` inside the text.
  const auto unit = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = unit(at);
  if (lead < 0x80) return std::pair<std::size_t, char32_t>{1, lead};
  std::size_t length = 0;
  char32_t value = 0;
  // The high bits of the lead byte give the length and its low bits begin the value. For E2 90 80
  // the length is 3 and the value starts at 2, becomes 0x90 after the second byte and 0x2400 after
  // the third.
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    // A continuation byte standing first, or a lead of 0xF8 and above, begins no sequence.
    return std::nullopt;
  }
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((unit(at + i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (unit(at + i) & 0x3F);
  }
  // The least code point that needs each length, indexed by the length; the first two places only
  // fill the table. C0 80 decodes to 0, which is below 0x80 and so refused as overlong.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return std::pair<std::size_t, char32_t>{length, value};
}

// Where the first byte that is not well-formed UTF-8 stands; nothing when all of it is.
std::optional<std::size_t> first_bad_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto sequence = code_point_at(text, at);
    // The position returned is where the malformed sequence begins, even when a later byte of it
    // is the wrong one.
    if (!sequence) return at;
    at += sequence->first;
  }
  return std::nullopt;
}

// Digits are put in front from the lowest up, and zeros go on until there are four: 0x41 gives
// U+0041, while 0x1F600 keeps its five digits.
std::string code_point_name(char32_t code_point) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string name;
  for (char32_t rest = code_point; rest != 0 || name.size() < 4; rest >>= 4) {
    name.insert(name.begin(), kDigits[rest & 0x0F]);
  }
  return "U+" + name;
}

// Built by appending: GCC 12 at -O3 takes the concatenation for an overlapping copy.
std::string in_quotes(std::string_view text) {
  std::string out(1, '"');
  out.append(text);
  out += '"';
  return out;
}

// ---------------------------------------------------------------------------------------------
// Rows of named cells, from either form

struct Cell {
  // A CSV field is a Text whatever it holds; the other kinds come from JSON values. Composite
  // stands for an array or object, whose content is not kept.
  enum class Kind { Text, Integer, Fraction, Truth, Null, Composite };
  Kind kind = Kind::Text;
  std::string text;  // a text; a number as written
  std::int64_t integer = 0;
  bool truth = false;
  // When this is set, `integer` is not the number written, so the range check has to look here
  // first.
  bool too_large = false;  // an integer beyond 64 bits
  bool csv = false;        // a CSV field: a text that may stand for a number or a truth
};

// The column travels with its cell because rows may give their columns in any order, and JSON
// entries may each give different ones.
struct NamedCell {
  EntryColumn column;
  Cell cell;
};

struct Row {
  std::string where;  // "line 7"; for JSON "entries[6]" until the entry is known
  bool json = false;
  std::vector<NamedCell> cells;
};

// Holds only a reference to the reading's list. The reader and the Checker each have a Problems of
// their own over that one list, so their lines come out in the order they were found.
class Problems {
 public:
  explicit Problems(std::vector<std::string>& lines) : lines_(lines) {}
  void add(std::string line) { lines_.push_back(std::move(line)); }
  bool any() const { return !lines_.empty(); }

 private:
  std::vector<std::string>& lines_;
};

// ---------------------------------------------------------------------------------------------
// Values by their fields

// A place in the row for a problem: "line 7, column phone".
std::string place(const Row& row, const EntryColumn& column) {
  return row.where + (row.json ? ", member " : ", column ") + std::string(column.name);
}

std::string kind_words(Cell::Kind kind) {
  switch (kind) {
    case Cell::Kind::Text:
      return "a text";
    case Cell::Kind::Integer:
    case Cell::Kind::Fraction:
      return "a number";
    case Cell::Kind::Truth:
      return "true or false";
    case Cell::Kind::Null:
      return "null";
    case Cell::Kind::Composite:
      return "an array or object";
  }
  return "a value";
}

// The cell as a text; a problem for a JSON value of another kind.
std::optional<std::string> text_of(const Cell& cell, const std::string& at, Problems& problems) {
  // The `csv` mark does not matter here: any CSV field passes as a text, even one that looks like
  // a number.
  if (cell.kind == Cell::Kind::Text) return cell.text;
  problems.add(at + ": " + kind_words(cell.kind) + " where a text is wanted");
  return std::nullopt;
}

// A whole number from min to max: JSON's integer, or a CSV text of decimal digits.
std::optional<std::int64_t> whole_number(const Cell& cell, const std::string& at, std::int64_t min,
                                         std::int64_t max, Problems& problems) {
  const std::string range = std::to_string(min) + " to " + std::to_string(max);
  // Right as it stands for a JSON integer. For a CSV text the parse below replaces it.
  std::int64_t value = cell.integer;
  bool too_large = cell.too_large;
  switch (cell.kind) {
    case Cell::Kind::Integer:
      break;
    case Cell::Kind::Fraction:
      problems.add(at + ": " + cell.text + " has a fraction; a whole number from " + range +
                   " is wanted");
      return std::nullopt;
    case Cell::Kind::Text: {
      // A JSON number in quotes is refused. Only a CSV field, which has no other way to write a
      // number, is parsed.
      if (!cell.csv) {
        problems.add(at + ": " + in_quotes(cell.text) + " is a text; a whole number from " + range +
                     " is wanted");
        return std::nullopt;
      }
      const std::string& text = cell.text;
      const char* const end = text.data() + text.size();
      // from_chars takes no leading blank and no plus sign, and it stops at the first character
      // that does not fit. Comparing `stop` with the end of the text is what refuses "12x".
      const auto [stop, error] = std::from_chars(text.data(), end, value);
      const bool digits =
          !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
      // An out-of-range result is let through here: a long run of digits is a whole number, and it
      // is told below as outside the range instead of as malformed.
      if (!digits || stop != end ||
          (error != std::errc() && error != std::errc::result_out_of_range)) {
        problems.add(at + ": " + in_quotes(text) + " is not a whole number");
        return std::nullopt;
      }
      too_large = error == std::errc::result_out_of_range;
      break;
    }
    default:
      problems.add(at + ": " + kind_words(cell.kind) + " where a whole number from " + range +
                   " is wanted");
      return std::nullopt;
  }
  // `too_large` is tested first because from_chars leaves `value` unchanged on overflow, so the
  // value alone could seem to fit.
  if (too_large || value < min || value > max) {
    problems.add(at + ": " + (cell.kind == Cell::Kind::Text ? cell.text : std::to_string(value)) +
                 " is outside " + range);
    return std::nullopt;
  }
  return value;
}

std::optional<bool> truth_of(const Cell& cell, const std::string& at, Problems& problems) {
  if (cell.kind == Cell::Kind::Truth) return cell.truth;
  // CSV has no truth values, so its text is read without regard to case: TRUE and True both count
  // as true. The JSON text "true" falls through to the problem below.
  if (cell.kind == Cell::Kind::Text && cell.csv) {
    std::string lower = cell.text;
    // Only A to Z are lowered, by arithmetic on the character, so the result does not depend on
    // the locale.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    if (lower == "true") return true;
    if (lower == "false") return false;
    problems.add(at + ": " + in_quotes(cell.text) + " is neither true nor false");
    return std::nullopt;
  }
  problems.add(at + ": " + kind_words(cell.kind) + " where true or false is wanted");
  return std::nullopt;
}

// A text as the bytes of the field mapping: each character a code page 437 picture.
std::optional<std::string> field_bytes(const std::string& text, const std::string& at,
                                       Problems& problems) {
  // One byte comes out for each character read, so the size of the result is the number of
  // characters. fitted_text and the phone's length rely on that.
  std::string bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto sequence = code_point_at(text, i);
    if (!sequence) {
      problems.add(at + ": the text is not UTF-8");
      return std::nullopt;
    }
    // The first character without a byte ends the conversion, so a text gives at most one such
    // problem.
    const std::optional<std::uint8_t> byte = console::field_byte(sequence->second);
    if (!byte) {
      problems.add(at + ": " + code_point_name(sequence->second) +
                   " is no character of code page 437 (a control code is written as its "
                   "picture, byte 0 as U+2400)");
      return std::nullopt;
    }
    bytes.push_back(static_cast<char>(*byte));
    i += sequence->first;
  }
  return bytes;
}

// The result is not yet filled with blanks, because take_cell needs the text's own length for a
// phone.
std::optional<std::string> fitted_text(const Cell& cell, const EntryColumn& column,
                                       const std::string& at, Problems& problems) {
  const std::optional<std::string> text = text_of(cell, at, problems);
  if (!text) return std::nullopt;
  std::optional<std::string> bytes = field_bytes(*text, at, problems);
  if (!bytes) return std::nullopt;
  // The width is compared with the converted bytes, not the UTF-8 ones: an é takes two bytes in
  // the input and one in the field, so it fits a field of width 1.
  const std::size_t width = column.text.width;
  if (bytes->size() > width) {
    problems.add(at + ": " +
                 (width == 1 ? in_quotes(*text) + " is longer than one character"
                             : std::to_string(bytes->size()) + " characters, and the field holds " +
                                   std::to_string(width)));
    return std::nullopt;
  }
  return bytes;
}

// `digits` has to be even, since the loop takes digits in pairs. Upper and lower case are both
// read.
std::optional<std::string> hex_bytes(const Cell& cell, std::size_t digits, const std::string& at,
                                     Problems& problems) {
  const std::optional<std::string> text = text_of(cell, at, problems);
  if (!text) return std::nullopt;
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // The exact length is required, so a value that lost its leading zeros is refused instead of
  // being shifted.
  const bool well_formed =
      text->size() == digits &&
      std::all_of(text->begin(), text->end(), [&](char c) { return nibble(c) >= 0; });
  if (!well_formed) {
    problems.add(at + ": " + in_quotes(*text) + " is not " + std::to_string(digits) +
                 " hexadecimal digits");
    return std::nullopt;
  }
  std::string bytes;
  for (std::size_t i = 0; i < digits; i += 2) {
    // The first digit of a pair is the high half of the byte: "1aF0" gives the bytes 0x1A and
    // 0xF0.
    bytes.push_back(static_cast<char>(nibble((*text)[i]) << 4 | nibble((*text)[i + 1])));
  }
  return bytes;
}

// Besides storing the bytes, this marks them as given. The import's plan copies only marked bytes
// over the loaded record, so a byte stored without its mark would be lost. The bytes have to fit
// in the record from `offset` on.
void place_bytes(EntryEdit& edit, std::size_t offset, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    edit.bytes[offset + i] = static_cast<std::uint8_t>(bytes[i]);
    edit.given.set(offset + i);
  }
}

// A text filled with blanks to its field's width, on the field's side.
std::string padded(const std::string& bytes, directory::TextField field) {
  // The text may not be longer than the field, or the unsigned subtraction would wrap round;
  // fitted_text has refused longer ones. In a field of width 5, "AB" gets three blanks, after it
  // when left-justified and otherwise before it.
  const std::string blanks(field.width - bytes.size(), ' ');
  return field.justify == directory::Justify::Left ? bytes + blanks : blanks + bytes;
}

// Turns one cell into bytes or marks of the edit. A cell with a problem leaves its field ungiven
// and the caller goes on, so one reading can tell several problems of a row.
void take_cell(const Row& row, const NamedCell& named, EntryEdit& edit, Problems& problems) {
  const EntryColumn& column = named.column;
  const Cell& cell = named.cell;
  const std::string at = place(row, column);
  switch (column.kind) {
    case ColumnKind::Entry:
      break;  // taken before
    case ColumnKind::Blank:
      // Only kept here. Whether it agrees with the name is checked in the plan, where a name
      // missing from the row can be taken from the file.
      edit.blank = truth_of(cell, at, problems);
      edit.blank_where = at;
      break;
    case ColumnKind::Text:
      if (const std::optional<std::string> bytes = fitted_text(cell, column, at, problems)) {
        // All of the field's width is written, so a shorter text leaves nothing of the old one
        // behind, and an empty text blanks the field.
        place_bytes(edit, column.text.offset, padded(*bytes, column.text));
        if (column.name == "phone") {
          edit.phone_given = true;
          // The length before filling: a phone of 8 characters in a wider field gives 8. The plan
          // uses it when the phone changes and the input does not change the length itself.
          edit.phone_text_length = static_cast<std::int16_t>(bytes->size());
        }
      }
      break;
    case ColumnKind::Number:
      if (const auto value = whole_number(cell, at, INT16_MIN, INT16_MAX, problems)) {
        // The cast to unsigned keeps the two's-complement bits, and the low byte goes first: 300
        // is 0x012C and gives 2C 01, while -2 is 0xFFFE and gives FE FF.
        const auto bits = static_cast<std::uint16_t>(*value);
        const char bytes[] = {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
        // The size is passed because the array has no terminator, and either byte may be zero.
        place_bytes(edit, column.number.offset, std::string_view(bytes, 2));
        if (column.name == "phone_length") edit.phone_length_given = true;
      }
      break;
    case ColumnKind::Trailing:
      if (const auto bytes = hex_bytes(cell, kTrailingDigits, at, problems)) {
        // The trailing bytes begin where the record's image ends.
        place_bytes(edit, directory::kImageSize, *bytes);
      }
      break;
    // The marker belongs to the file and not to an entry, so it is only checked and the edit stays
    // as it is.
    case ColumnKind::HeaderMarker:
      if (const auto text = text_of(cell, at, problems)) {
        const std::optional<std::string> bytes = console::field_from_utf8(*text);
        if (!bytes || *bytes != "INITIALIII") {
          problems.add(at + ": " + in_quotes(*text) +
                       " is not the marker of the directory file, \"INITIALIII\"");
        }
      }
      break;
    case ColumnKind::Digest:
      if (const auto bytes = hex_bytes(cell, kDigestDigits, at, problems)) {
        std::uint64_t digest = 0;
        // The first pair of digits ends up highest, as the number is written: the bytes 01 FF at
        // the end of an otherwise zero digest give 0x01FF, which is 511.
        for (const char c : *bytes) digest = digest << 8 | static_cast<std::uint8_t>(c);
        edit.digest = digest;
      }
      break;
  }
}

// The columns a row with `digest` lacks: every field of the export is to be given beside it.
std::vector<std::string_view> missing_beside_digest(const std::set<std::string_view>& names,
                                                    bool json) {
  std::vector<std::string_view> missing;
  // Without a digest a row may give as few columns as it likes. With one, the digest is compared
  // with that of the edit's whole record, and a field left out would make an untouched entry look
  // edited.
  if (!names.contains("digest")) return missing;
  for (const EntryColumn& column : entry_columns()) {
    // In JSON the marker stands once at the top, so an entry does not lack it.
    if (json && column.kind == ColumnKind::HeaderMarker) continue;
    if (!names.contains(column.name)) missing.push_back(column.name);
  }
  return missing;
}

std::string listed(const std::vector<std::string_view>& names) {
  std::string list;
  for (const std::string_view name : names) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

// Takes every row to an edit of its entry; each entry once.
class Checker {
 public:
  explicit Checker(ImportReading& reading) : reading_(reading), problems_(reading.problems) {}

  // The entry number is settled before any other cell is looked at. A row without a usable number
  // is dropped after that one problem, as there is no record its fields could belong to.
  void take(Row row) {
    const auto entry_cell =
        std::find_if(row.cells.begin(), row.cells.end(),
                     [](const NamedCell& named) { return named.column.kind == ColumnKind::Entry; });
    if (entry_cell == row.cells.end()) {
      problems_.add(row.where + ": no " + (row.json ? "member" : "column") + " entry");
      return;
    }
    const std::string at = place(row, entry_cell->column);
    // A text without characters gets a message of its own; whole_number would call it "not a whole
    // number".
    if (entry_cell->cell.kind == Cell::Kind::Text && entry_cell->cell.text.empty()) {
      problems_.add(at + ": no entry number");
      return;
    }
    // The plan subscripts the records with this number less one, so the range is enforced here.
    const std::optional<std::int64_t> entry =
        whole_number(entry_cell->cell, at, 1, directory::kEntryCount, problems_);
    if (!entry) return;
    // The position is kept before the row is renamed after its entry. In a repetition both rows
    // would be "entry 7"; "entries[4]" and "entries[1]" tell them apart.
    const std::string index = row.where;
    if (row.json) row.where = "entry " + std::to_string(*entry);
    // emplace leaves an existing place as it is, so a third row for the same entry is also told
    // against the first one.
    const auto [first, fresh] = first_seen_.emplace(static_cast<int>(*entry), index);
    if (!fresh) {
      problems_.add((row.json ? index + ", member entry" : at) + ": entry " +
                    std::to_string(*entry) + " is given twice, first at " + first->second);
      return;
    }
    EntryEdit edit;
    edit.entry = static_cast<int>(*entry);
    edit.where = row.where;
    // The entry cell is among these and is passed over by take_cell.
    for (const NamedCell& named : row.cells) take_cell(row, named, edit, problems_);
    // The edit is added even if some of its cells had problems; read_checked empties the list when
    // any problem was told.
    reading_.edits.push_back(std::move(edit));
  }

 private:
  ImportReading& reading_;
  Problems problems_;
  std::map<int, std::string> first_seen_;  // where each entry was given first
};

// ---------------------------------------------------------------------------------------------
// CSV

struct CsvRow {
  int line = 0;
  std::vector<std::string> fields;
};

// What the parser's callbacks build, and the line each row begins on.
struct CsvRows {
  // Rows already finished; the first of them is the header.
  std::vector<CsvRow> rows;
  // The row under way. The field callback adds to it and the row callback moves it to `rows`.
  CsvRow current;
  int line = 1;
  // False between rows, so that line ends standing there, such as the LF of a CR LF or an empty
  // line, do not begin a row.
  bool in_row = false;
  // True when the next byte is the first of a field, the one place where a quote opens a quoted
  // field.
  bool field_start = false;
  int quote_line = 0;  // where the field under way opened its quote
};

void csv_field_done(void* bytes, std::size_t length, void* data) {
  auto& rows = *static_cast<CsvRows*>(data);
  // The bytes are copied because libcsv uses its buffer again for the next field. The length is
  // needed since the field is not taken as terminated.
  rows.current.fields.emplace_back(static_cast<const char*>(bytes), length);
  // The field ends when the byte after it is parsed, so the next byte of the row begins another
  // field.
  rows.field_start = true;
}

// libcsv calls this after the row's last field, so `current` is complete. It is then reset,
// because a moved-from row has no dependable content.
void csv_row_done(int, void* data) {
  auto& rows = *static_cast<CsvRows*>(data);
  rows.rows.push_back(std::move(rows.current));
  rows.current = {};
  rows.in_row = false;
}

// RFC 4180: blanks belong to the field they stand in.
int no_blank_is_space(unsigned char) {
  return 0;
}

// The input as rows of fields, byte by byte so that each row knows its line. A problem of the
// form ends the reading.
std::optional<std::vector<CsvRow>> csv_rows(std::string_view text, const CsvLibrary& library,
                                            Problems& problems) {
  csv_parser parser{};
  // CSV_STRICT makes a misplaced quote an error instead of a guess, and CSV_STRICT_FINI does the
  // same for a quote still open at the end.
  if (library.init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
  library.set_space_func(&parser, no_blank_is_space);
  CsvRows rows;
  bool well_formed = true;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (!rows.in_row && c != '\r' && c != '\n') {
      rows.in_row = true;
      rows.current.line = rows.line;
      rows.field_start = true;
    }
    // Only a field's first byte is looked at; a quote further on is a closing or doubled one and
    // must not move `quote_line`.
    if (rows.in_row && rows.field_start) {
      rows.field_start = false;
      if (c == '"') rows.quote_line = rows.line;
    }
    // The parser returns how many bytes it took. It is given one, so anything but 1 is a failure,
    // either of memory or of the form.
    if (library.parse(&parser, &c, 1, csv_field_done, csv_row_done, &rows) != 1) {
      const bool memory = library.error(&parser) == CSV_ENOMEM;
      library.free(&parser);
      if (memory) throw std::bad_alloc();
      problems.add("line " + std::to_string(rows.line) +
                   ": not CSV: a quote inside an unquoted field, or a character after a closing "
                   "quote (write \"\" for a quote inside a quoted field)");
      well_formed = false;
      break;
    }
    // A line ends at LF, CR LF, or a lone CR as old spreadsheets write it.
    if (c == '\n' || (c == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) ++rows.line;
  }
  // The input need not end with a line end: fini hands over the last row through the same
  // callbacks. It is not called after a failed parse.
  if (well_formed && library.fini(&parser, csv_field_done, csv_row_done, &rows) != 0) {
    // An unclosed quote swallows everything up to the end of the input, so the line where it
    // opened is told and not the last line.
    problems.add("line " + std::to_string(rows.quote_line) +
                 ": the quote that opens a field here is never closed");
    well_formed = false;
  }
  library.free(&parser);
  if (!well_formed) return std::nullopt;
  return std::move(rows.rows);
}

// The header row's names as columns; problems for names no export writes, or twice.
std::optional<std::vector<EntryColumn>> csv_columns(const CsvRow& header, Problems& problems) {
  const std::string at = "line " + std::to_string(header.line);
  std::vector<EntryColumn> columns;
  std::set<std::string_view> names;
  // The loop goes on after a bad name, so that one reading tells all of them.
  bool good = true;
  for (const std::string& name : header.fields) {
    const std::optional<EntryColumn> column = column_named(name);
    if (!column) {
      problems.add(at + ": unknown column " + in_quotes(name));
      good = false;
    } else if (!names.insert(column->name).second) {
      problems.add(at + ": the column " + in_quotes(name) + " is repeated");
      good = false;
    } else {
      // The order of the header is kept, as the fields of each row are matched to these columns by
      // position.
      columns.push_back(*column);
    }
  }
  if (!good) return std::nullopt;
  if (!names.contains("entry")) {
    problems.add(at + ": no column entry, which names the entry of each row");
    return std::nullopt;
  }
  // The names stand once for all rows, so one check of the header covers every row. For JSON the
  // same check is made for each entry.
  if (const auto missing = missing_beside_digest(names, false); !missing.empty()) {
    problems.add(at + ": a row with digest is a whole exported row, and gives every column; " +
                 "missing: " + listed(missing));
    return std::nullopt;
  }
  return columns;
}

void read_csv(std::string_view text, const CsvLibrary& library, ImportReading& reading) {
  Problems problems(reading.problems);
  const std::optional<std::vector<CsvRow>> rows = csv_rows(text, library, problems);
  // A fault in the form or the header ends the reading, since no field could be given its column.
  // Problems of single rows are gathered instead.
  if (!rows) return;
  // libcsv skips empty lines, so an input of nothing but line ends arrives here too.
  if (rows->empty()) {
    problems.add("the input is empty: not even a header row");
    return;
  }
  const std::optional<std::vector<EntryColumn>> columns = csv_columns(rows->front(), problems);
  if (!columns) return;
  Checker checker(reading);
  for (std::size_t r = 1; r < rows->size(); ++r) {
    const CsvRow& csv = (*rows)[r];
    Row row{"line " + std::to_string(csv.line), false, {}};
    // With one field too few or too many, the pairing by position could put values under the wrong
    // columns, so the row is left out and the next one read.
    if (csv.fields.size() != columns->size()) {
      problems.add(row.where + ": " + std::to_string(csv.fields.size()) + " fields, and the " +
                   "header row has " + std::to_string(columns->size()));
      continue;
    }
    for (std::size_t i = 0; i < columns->size(); ++i) {
      Cell cell{Cell::Kind::Text, csv.fields[i]};
      // This mark is what lets whole_number and truth_of read the text as a number or a truth.
      cell.csv = true;
      row.cells.push_back({(*columns)[i], std::move(cell)});
    }
    checker.take(std::move(row));
  }
}

// ---------------------------------------------------------------------------------------------
// JSON

// The events of nlohmann-json's parser: {"header_marker": ..., "entries": [{...}, ...]}, each
// entry object's members as cells, repeated and unknown members told.
class JsonRows {
 public:
  using json = nlohmann::json;

  JsonRows(Problems& problems, Checker& checker) : problems_(problems), checker_(checker) {}

  // Every scalar goes on to value(), which decides by the place in the document what it means. The
  // result tells the parser whether to go on.
  bool null() { return value(Cell{Cell::Kind::Null, "null"}); }
  bool boolean(bool truth) {
    Cell cell{Cell::Kind::Truth, truth ? "true" : "false"};
    cell.truth = truth;
    return value(std::move(cell));
  }
  // The parser sends negative integers here and the others to number_unsigned.
  bool number_integer(json::number_integer_t number) {
    Cell cell{Cell::Kind::Integer, std::to_string(number)};
    cell.integer = number;
    return value(std::move(cell));
  }
  bool number_unsigned(json::number_unsigned_t number) {
    Cell cell{Cell::Kind::Integer, std::to_string(number)};
    // An unsigned number may exceed the signed range, and casting it could turn it negative and
    // misstate it. It is held at INT64_MAX and marked instead.
    cell.too_large = number > static_cast<json::number_unsigned_t>(INT64_MAX);
    cell.integer = cell.too_large ? INT64_MAX : static_cast<std::int64_t>(number);
    return value(std::move(cell));
  }
  // The number is kept as written, so that a problem shows what the input has and not a rounded
  // form.
  bool number_float(json::number_float_t, const json::string_t& written) {
    return value(Cell{Cell::Kind::Fraction, written});
  }
  bool string(json::string_t& text) { return value(Cell{Cell::Kind::Text, text}); }
  // JSON text has no binary values; the event interface asks for the method all the same.
  bool binary(json::binary_t&) { return value(Cell{Cell::Kind::Composite, ""}); }

  // The innermost open place decides what the object is: the document itself, an entry, or
  // something that belongs nowhere and is skipped. Every start pushes exactly one place, so that
  // each end can pop one.
  bool start_object(std::size_t) {
    switch (where()) {
      case Place::Document:
        seen_document_ = true;
        places_.push_back(Place::Top);
        return true;
      case Place::Entries:
        // The index goes up here and in value() for elements that are no object, so it stays the
        // element's position in the array.
        row_ = Row{"entries[" + std::to_string(entry_index_++) + "]", true, {}};
        row_keys_.clear();
        places_.push_back(Place::Entry);
        return true;
      default:
        return composite();
    }
  }
  bool start_array(std::size_t) {
    // Only the array under the top's `entries` is entered. An `entries` array inside an entry is
    // not at the top, and is treated as a misplaced value.
    if (where() == Place::Top && key_ == "entries") {
      have_entries_ = true;
      places_.push_back(Place::Entries);
      return true;
    }
    return composite();
  }
  bool end_object() {
    // The end of an entry's object is the first moment when all its members are known.
    if (where() == Place::Entry) finish_row();
    places_.pop_back();
    return true;
  }
  bool end_array() {
    places_.pop_back();
    return true;
  }
  bool key(json::string_t& name) {
    // Belongs to the value that comes next. Keys inside a skipped part overwrite it too, which
    // does no harm, as the next member sets it again.
    key_ = name;
    if (where() == Place::Top && !top_keys_.insert(name).second) {
      problems_.add("the member " + in_quotes(name) + " is repeated");
    }
    // Kept until the entry ends instead of told now, because the entry's number, which the message
    // names, may come after this member.
    if (where() == Place::Entry && !row_keys_.insert(name).second) {
      repeated_.push_back(name);
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    std::string what = error.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 5: ..."
    if (const std::size_t end = what.find("] "); end != std::string::npos) what.erase(0, end + 2);
    problems_.add("not JSON: " + what);
    // Stops the parse, so that sax_parse returns false and read_json goes no further.
    return false;
  }

  // The top's header_marker, when given.
  const std::optional<Cell>& marker() const { return marker_; }

  // After the parse: what the document as a whole lacks.
  void finish() {
    if (!seen_document_) return;
    // Reached with an array as the whole document. A lone scalar has already stopped the parse
    // with a problem of its own.
    if (!top_is_object_) {
      problems_.add("the input is not a JSON object {\"entries\": [...]}");
    } else if (!have_entries_) {
      problems_.add("no member entries, the array of the entries");
    }
  }

 private:
  // Document is the level outside everything and is told by an empty stack. Skipping covers the
  // inside of a value that was refused, where further values are passed over without a word.
  enum class Place { Document, Top, Entries, Entry, Skipping };

  Place where() const { return places_.empty() ? Place::Document : places_.back(); }

  // A member that is an array or object where a value is wanted: told as one, its inside skipped.
  bool composite() {
    // The value is told before the place is pushed: afterwards where() would be Skipping, and
    // nothing would be said.
    value(Cell{Cell::Kind::Composite, ""});
    places_.push_back(Place::Skipping);
    return true;
  }

  // Returns false only for a scalar standing as the whole document.
  bool value(Cell cell) {
    switch (where()) {
      case Place::Document:
        seen_document_ = true;
        // An array at the top adds no problem here, because finish() tells it once the parse is
        // over.
        if (cell.kind != Cell::Kind::Composite) problems_.add("the input is not a JSON object");
        top_is_object_ = false;
        return cell.kind == Cell::Kind::Composite;
      case Place::Top:
        top_value(cell);
        return true;
      case Place::Entries:
        // The index counts this element too, so the entries after it keep their right positions.
        problems_.add("entries[" + std::to_string(entry_index_++) + "]: " + kind_words(cell.kind) +
                      " where an entry's object is wanted");
        return true;
      case Place::Entry:
        entry_value(std::move(cell));
        return true;
      case Place::Skipping:
        return true;
    }
    return true;
  }

  void top_value(const Cell& cell) {
    if (key_ == "header_marker") {
      marker_ = cell;
    } else if (key_ == "entries") {
      problems_.add("the member entries is " + kind_words(cell.kind) + ", not an array");
      // Set although it is no array, so that finish() does not also call the member missing.
      have_entries_ = true;
    } else {
      problems_.add("unknown member " + in_quotes(key_) +
                    " (the members are header_marker and entries)");
    }
  }

  void entry_value(Cell cell) {
    const std::optional<EntryColumn> column = column_named(key_);
    // The marker is a column in CSV but a member of the top in JSON, so inside an entry it counts
    // as unknown.
    if (!column || column->kind == ColumnKind::HeaderMarker) {
      unknown_.push_back(key_);
      return;
    }
    // The first value of a repeated member stays. key() has already noted the repetition, and
    // finish_row tells it.
    if (std::any_of(row_.cells.begin(), row_.cells.end(),
                    [&](const NamedCell& named) { return named.column.name == key_; })) {
      return;  // repeated: told with the row
    }
    row_.cells.push_back({*column, std::move(cell)});
  }

  // The row is told where its entry is known ("entry 7"), else by its index.
  void finish_row() {
    const auto entry = std::find_if(row_.cells.begin(), row_.cells.end(), [](const NamedCell& n) {
      return n.column.kind == ColumnKind::Entry;
    });
    std::string where = row_.where;
    // The number is checked for range here only to choose the name in the messages; a bad one is
    // told later by the Checker, under the index.
    if (entry != row_.cells.end() && entry->cell.kind == Cell::Kind::Integer &&
        entry->cell.integer >= 1 && entry->cell.integer <= directory::kEntryCount) {
      where = "entry " + std::to_string(entry->cell.integer);
    }
    bool good = true;
    for (const std::string& name : unknown_) {
      problems_.add(where + ": unknown member " + in_quotes(name));
      good = false;
    }
    for (const std::string& name : repeated_) {
      problems_.add(where + ": the member " + in_quotes(name) + " is repeated");
      good = false;
    }
    std::set<std::string_view> names;
    for (const NamedCell& named : row_.cells) names.insert(named.column.name);
    // Each entry has its own set of members, so the check is made for every one.
    if (const auto missing = missing_beside_digest(names, true); !missing.empty()) {
      problems_.add(where + ": an entry with digest is a whole exported entry, and gives every " +
                    "member; missing: " + listed(missing));
      good = false;
    }
    // Cleared for a refused entry as well, or its names would be told again for the next one.
    unknown_.clear();
    repeated_.clear();
    // A refused row does not reach the Checker, so its other cells go unchecked and its entry
    // number is not noted as seen. The moved-from row is replaced when the next entry's object
    // starts.
    if (good) checker_.take(std::move(row_));
  }

  Problems& problems_;
  Checker& checker_;
  // The open objects and arrays, innermost last.
  std::vector<Place> places_;
  std::string key_;
  std::set<std::string> top_keys_;
  bool seen_document_ = false;
  bool top_is_object_ = true;
  bool have_entries_ = false;
  std::optional<Cell> marker_;
  std::size_t entry_index_ = 0;
  Row row_;
  // Every key of the entry under way, known or not; emptied when an entry's object starts.
  std::set<std::string> row_keys_;
  std::vector<std::string> unknown_;
  std::vector<std::string> repeated_;
};

void read_json(std::string_view text, ImportReading& reading) {
  Problems problems(reading.problems);
  Checker checker(reading);
  JsonRows rows(problems, checker);
  const bool parsed = nlohmann::json::sax_parse(text, &rows);
  // Whatever stopped the parse has added its own problem, and finish() would only add doubtful
  // ones about a document read in part.
  if (!parsed) return;
  rows.finish();
  if (rows.marker()) {
    // Checked as a row's would be; the top holds it once for every entry.
    EntryEdit unused;
    // For a marker take_cell only compares and tells, so the edit passed stays untouched. The
    // row's name makes the message begin "the top, member header_marker".
    take_cell(Row{"the top", true, {}}, {*column_named("header_marker"), *rows.marker()}, unused,
              problems);
  }
}

// Left in place, the mark would stick to the first CSV name, and "entry" would be told as an
// unknown column.
std::string_view without_byte_order_mark(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (text.starts_with(kMark)) text.remove_prefix(kMark.size());
  return text;
}

// The checks of the input as a whole, then the reading of its form; nothing of a reading with a
// problem.
template <typename ReadForm>
ImportReading read_checked(std::string_view input, ReadForm read_form) {
  ImportReading reading;
  // The size is tested before anything walks the text, and counts a byte order mark too. An input
  // of exactly the limit is taken.
  if (input.size() > kImportLimit) {
    reading.problems.push_back("the input is larger than 1 MiB (" + std::to_string(kImportLimit) +
                               " bytes); an export is some 40 KiB");
    return reading;
  }
  const std::string_view text = without_byte_order_mark(input);
  if (const std::optional<std::size_t> bad = first_bad_utf8(text)) {
    const auto line =
        std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(*bad), '\n');
    reading.problems.push_back("line " + std::to_string(line + 1) +
                               ": the input is not UTF-8 (an export is)");
    return reading;
  }
  read_form(text, reading);
  // The edits are taken as a whole or not at all, so that a caller cannot apply the rows that
  // happened to be good.
  if (!reading.problems.empty()) reading.edits.clear();
  return reading;
}

}  // namespace

ImportReading read_csv_import(std::string_view input, const CsvLibrary& library) {
  // The lambda carries the library's entry points along, so that read_checked can call both
  // readers in the same way. It is used up before this function returns, so holding a reference is
  // enough.
  return read_checked(input, [&library](std::string_view text, ImportReading& reading) {
    read_csv(text, library, reading);
  });
}

ImportReading read_json_import(std::string_view input) {
  return read_checked(input, read_json);
}

}  // namespace shell
