// The import's reading and comparison, headless: an export read back changes nothing, whatever
// bytes the fields hold; a partial input changes exactly the bytes of the fields it names; the
// digest keeps another program's change to an entry the input did not edit, and tells a conflict
// where both sides changed one; every kind of bad input is one line that names where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "directory/record.h"
#include "operations/work.h"
#include "shell/entry_columns.h"
#include "shell/export_text.h"
#include "shell/import_plan.h"
#include "shell/import_text.h"
#include "support/import_readers.h"

namespace {

using directory::Record;
using testing_support::ImportFormat;
using testing_support::read_import;

// A directory whose text fields hold every byte value: across the five fixtures each field's
// position sees 300 consecutive values, the one-character fields and every position of the
// longer ones included; record 1 has the marker.
operations::DirectoryRecords every_byte_directory(int fixture) {
  operations::DirectoryRecords records;
  std::copy_n("INITIALIII", 10, records.header.begin());
  // Entries are numbered from 1 and stored from index 0, here and in the rest of the tests.
  for (int entry = 1; entry <= directory::kEntryCount; ++entry) {
    Record& record = records.entries[static_cast<std::size_t>(entry - 1)];
    for (std::size_t i = 0; i < record.size(); ++i) {
      // For a fixed position the first two terms run from 0 (fixture 0, entry 1) to 299 (fixture
      // 4, entry 60), which is more than the 256 values of a byte. Fixture 4, entry 17, position 0
      // gives 240 + 16 = 256, which wraps to 0. The 37 per position makes neighbouring bytes of
      // one record differ, so a field read one byte off would show.
      record[i] =
          static_cast<std::uint8_t>((fixture * 60 + entry - 1 + static_cast<int>(i) * 37) & 0xFF);
    }
  }
  return records;
}

// Sixty plain entries: a name, a phone, the rest from the 1200-baud template, trailing bytes of
// their own.
operations::DirectoryRecords plain_directory() {
  operations::DirectoryRecords records;
  std::copy_n("INITIALIII", 10, records.header.begin());
  for (int entry = 1; entry <= directory::kEntryCount; ++entry) {
    Record& record = records.entries[static_cast<std::size_t>(entry - 1)];
    directory::apply_blank_template(record, directory::BlankTemplate::Baud1200);
    // The tail depends on the entry number, so neighbouring entries have different tails and one
    // copied to the wrong entry would be noticed.
    for (std::size_t i = directory::kImageSize; i < record.size(); ++i) {
      record[i] = static_cast<std::uint8_t>(entry + i);
    }
    // Entries 4, 8 and so on to 60 keep the template's own name and phone. The skip comes after
    // the loop above, so blank entries have tails of their own too. Tests below rely on 4 and 60
    // being blank.
    if (entry % 4 == 0) continue;  // a blank entry
    directory::assign_text(record, directory::field::kName, "Entry " + std::to_string(entry));
    // 10 + entry runs from 11 to 70, two digits throughout, so each phone has eight characters:
    // entry 7 gets 555-0117.
    const std::string phone = "555-01" + std::to_string(10 + entry);
    directory::assign_text(record, directory::field::kPhone, phone);
    // The length is a field of its own beside the phone and has to be set with it; otherwise the
    // template's length would stay.
    directory::assign_int(record, directory::field::kPhoneLength,
                          static_cast<std::int16_t>(phone.size()));
  }
  return records;
}

std::string exported(const operations::DirectoryRecords& records, ImportFormat format) {
  return format == ImportFormat::Csv ? shell::directory_as_csv(records)
                                     : shell::directory_as_json(records);
}

// The two stages of an import. The reading knows only the input text; the plan sets its edits
// against a file, and so is where changes, conflicts and the resulting records are found.
struct Imported {
  shell::ImportReading reading;
  shell::ImportPlan plan;
};

// Nothing is written: `file` stays as it is, and the entries as they would be after the import are
// in `plan.records`. The plan is filled in second because it needs the edits of the reading.
Imported import_over(const operations::DirectoryRecords& file, std::string_view input,
                     ImportFormat format) {
  Imported imported{read_import(input, format), {}};
  imported.plan = shell::plan_import(imported.reading.edits, file.entries);
  return imported;
}

// Joining the lines lets a test compare with an empty string, so that a failed check prints the
// unexpected problems themselves and not just their number.
std::string all_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string format_name(ImportFormat format) {
  return format == ImportFormat::Csv ? "csv" : "json";
}

// ---------------------------------------------------------------------------------------------
// The round trip

// Drops the digest column from a CSV export, as a script's own CSV has none.
std::string without_digest(const std::string& csv) {
  // Relies on the form of an export: each row, the last included, ends in CR LF, and the digest is
  // the last column. A line end cannot occur inside a text, since control codes are exported as
  // their pictures.
  std::string out;
  std::size_t at = 0;
  while (at < csv.size()) {
    const std::size_t end = csv.find("\r\n", at);
    const std::string line = csv.substr(at, end - at);
    // Cuts at the last comma of the line, in the header row as well as in the others, so that
    // names and values stay matched. Commas inside earlier quoted texts do no harm.
    out += line.substr(0, line.rfind(',')) + "\r\n";
    at = end + 2;
  }
  return out;
}

std::string json_without_digest(const std::string& json) {
  // The ordered form keeps the members in the order of the export; the plain json type would sort
  // them by name.
  nlohmann::ordered_json document = nlohmann::ordered_json::parse(json);
  for (nlohmann::ordered_json& entry : document.at("entries")) entry.erase("digest");
  return document.dump();
}

TEST(ImportRoundTrip, AnExportReadBackChangesNoByteOfAnyField) {
  for (const ImportFormat format : {ImportFormat::Csv, ImportFormat::Json}) {
    for (int fixture = 0; fixture < 5; ++fixture) {
      const operations::DirectoryRecords file = every_byte_directory(fixture);
      const std::string input = exported(file, format);
      const Imported imported = import_over(file, input, format);
      const std::string context = format_name(format) + " fixture " + std::to_string(fixture);
      EXPECT_EQ(all_lines(imported.reading.problems), "") << context;
      // An edit is made for each entry the input gives, changed or not. That the sixty edits lead
      // to no change is decided by the plan, checked next.
      ASSERT_EQ(imported.reading.edits.size(), 60U) << context;
      EXPECT_TRUE(imported.plan.changes.empty()) << context;
      EXPECT_TRUE(imported.plan.conflicts.empty()) << context;
      EXPECT_EQ(imported.plan.records, file.entries) << context;
      // Every field's bytes come back as given, digest or not: applied over zeros they are the
      // records themselves.
      operations::DirectoryRecords zeros;
      // The digest has to go for this half. A row that still matches its digest counts as not
      // edited, and the file's own entry is then kept, so over zeros the plan would simply leave
      // the zeros.
      const std::string script_input =
          format == ImportFormat::Csv ? without_digest(input) : json_without_digest(input);
      const Imported over_zeros = import_over(zeros, script_input, format);
      EXPECT_EQ(all_lines(over_zeros.reading.problems), "") << context;
      // Over zeros a field that was skipped or misplaced cannot be hidden by the right bytes
      // already being in the file, as it could be in the first half.
      EXPECT_EQ(over_zeros.plan.records, file.entries) << context;
    }
  }
}

TEST(ImportRoundTrip, WhatSpreadsheetsWriteIsRead) {
  const operations::DirectoryRecords file = plain_directory();
  // Without digests the values themselves are compared with the file, so a text misread because of
  // its quoting or line end would show up as a change.
  std::string csv = without_digest(shell::directory_as_csv(file));
  // Every text unquoted where it can be, LF line ends, a byte order mark, no last line end, and
  // empty lines after it.
  std::string lf;
  for (const char c : csv) {
    if (c != '\r') lf += c;
  }
  std::string unquoted;
  // Removing each quote keeps the columns apart only while no text in the plain directory holds a
  // comma, a quote or a line end. Give it such a text and this variant must change.
  for (const char c : lf) {
    if (c != '"') unquoted += c;
  }
  // The third input drops one character, which is its whole last line end because the text was
  // made from the LF form. The fourth ends in a mixture of CR LF and LF empty lines.
  for (const std::string& input :
       {"\xEF\xBB\xBF" + csv, lf, unquoted.substr(0, unquoted.size() - 1), csv + "\r\n\r\n\n"}) {
    const Imported imported = import_over(file, input, ImportFormat::Csv);
    EXPECT_EQ(all_lines(imported.reading.problems), "") << input.substr(0, 40);
    // Still sixty: the empty lines at the end are passed over and do not count as rows without an
    // entry number.
    EXPECT_EQ(imported.reading.edits.size(), 60U);
    EXPECT_TRUE(imported.plan.changes.empty());
  }
}

// ---------------------------------------------------------------------------------------------
// A partial import

struct Partial {
  std::string_view name;
  ImportFormat format;
  std::string input;
  // The expected file: the plain directory with these changes.
  void (*change)(directory::EntryRecords&);
  // One line for each entry that changes, naming only fields whose bytes differ, in column order.
  std::vector<std::string> changes;  // --dry-run's lines
};

// Returns a reference into `records`, so what the caller writes goes into the file image. The
// entry must be 1 to 60: a 0 would turn into a huge index in the cast.
Record& entry_of(directory::EntryRecords& records, int entry) {
  return records[static_cast<std::size_t>(entry - 1)];
}

void phone_of_seven(directory::EntryRecords& records) {
  Record& record = entry_of(records, 7);
  // The phone field is 36 bytes wide, 24 to 59. It is blanked first because the old phone 555-0117
  // stands in the same bytes and would otherwise show through.
  std::fill_n(record.begin() + 24, 36, ' ');
  // Eleven characters ending at byte 59 begin at 60 - 11 = 49.
  std::copy_n("555 0100 22", 11, record.begin() + 49);  // right-justified in 24..59
  record[60] = 11;                                      // the phone's length follows the phone
  // The length takes two bytes, low byte first, so 11 is stored as 11 and 0.
  record[61] = 0;
}

void subset_of_three_and_nine(directory::EntryRecords& records) {
  Record& three = entry_of(records, 3);
  // Names are left-justified in bytes 0 to 23. Without the blanks the end of "Entry 3" would
  // remain behind the shorter new name.
  std::fill_n(three.begin(), 24, ' ');
  // The input has the last letter in UTF-8, where it takes two bytes; in the record it is the
  // single byte 0x82 of code page 437.
  std::copy_n("Caf\x82", 4, three.begin());
  std::copy_n("9600", 4, three.begin() + 62);
  // -2 as a 16-bit two's complement number is 0xFFFE, hence 0xFE and then 0xFF.
  three[71] = 0xFE;  // strip -2, low byte first
  three[72] = 0xFF;
  Record& nine = entry_of(records, 9);
  // The baud is a text of four characters, 62 to 65, right-justified: 300 gets a leading blank
  // while 9600 fills the field.
  std::copy_n(" 300", 4, nine.begin() + 62);
  nine[71] = 1;
  nine[72] = 0;
}

void length_given_and_trailing(directory::EntryRecords& records) {
  Record& record = entry_of(records, 2);
  std::fill_n(record.begin() + 24, 36, ' ');
  // Two characters ending at byte 59 begin at 58.
  std::copy_n("12", 2, record.begin() + 58);
  // The counterpart of `phone_of_seven`: where the input names phone_length itself, its value is
  // kept even if it disagrees with the phone. Only an input without that column has the length
  // worked out from the phone.
  record[60] = 40;  // as given, not the phone's 2
  Record& sixty = entry_of(records, 60);
  // The tail runs from byte 104 to the end of the record, 24 bytes, which the input gives as 48
  // hexadecimal digits.
  std::fill(sixty.begin() + 104, sixty.end(), 0xAB);
  sixty[66] = ' ';  // parity given empty: a blank
}

// 24 pairs make the 48 digits that the trailing column requires.
std::string hex_ab() {
  std::string hex;
  for (int i = 0; i < 24; ++i) hex += "AB";
  return hex;
}

TEST(ImportPartial, ChangesOnlyTheBytesOfTheFieldsItNames) {
  // The CSV and JSON forms of a case share one change function, so both must give the same bytes.
  // Fields given with the value they already have are not told: entry 9's name, entry 60's phone
  // and length of 14, entry 2's own trailing bytes. Rows may come in any order, 9 before 3 here,
  // but the changes are listed by entry number.
  const Partial partials[] = {
      {"OneFieldOfOneEntry",
       ImportFormat::Csv,
       "entry,phone\n7,555 0100 22\n",
       phone_of_seven,
       {"entry 7: phone, phone_length"}},
      {"OneFieldOfOneEntryJson",
       ImportFormat::Json,
       R"({"entries": [{"phone": "555 0100 22", "entry": 7}]})",
       phone_of_seven,
       {"entry 7: phone, phone_length"}},
      {"ColumnSubsetRowsOutOfOrder",
       ImportFormat::Csv,
       "strip,baud,entry,name\r\n1,300,9,\"Entry 9\"\r\n-2,9600,3,\"Café\"\r\n",
       subset_of_three_and_nine,
       {"entry 3: name, baud, strip", "entry 9: baud, strip"}},
      {"ColumnSubsetRowsOutOfOrderJson",
       ImportFormat::Json,
       R"({"entries": [{"entry": 9, "baud": "300", "strip": 1},
                       {"entry": 3, "name": "Café", "baud": "9600", "strip": -2}]})",
       subset_of_three_and_nine,
       {"entry 3: name, baud, strip", "entry 9: baud, strip"}},
      {"LengthGivenAndTrailing",
       ImportFormat::Csv,
       "entry,phone,phone_length,trailing,parity\n60,\"- --- --- ----\",14," + hex_ab() +
           ",\"\"\n2,12,40,\"" + shell::trailing_hex(plain_directory().entries[1]) + "\",N\n",
       length_given_and_trailing,
       {"entry 2: phone, phone_length", "entry 60: parity, trailing"}},
  };
  for (const Partial& partial : partials) {
    const operations::DirectoryRecords file = plain_directory();
    const Imported imported = import_over(file, partial.input, partial.format);
    EXPECT_EQ(all_lines(imported.reading.problems), "") << partial.name;
    // Starts as a copy of the whole file, so a byte changed in any field or entry that the input
    // does not name fails the comparison.
    directory::EntryRecords expected = file.entries;
    partial.change(expected);
    // Compared one by one so that a failure names its entry instead of printing the whole
    // directory.
    for (int entry = 1; entry <= 60; ++entry) {
      EXPECT_EQ(imported.plan.records[static_cast<std::size_t>(entry - 1)],
                expected[static_cast<std::size_t>(entry - 1)])
          << partial.name << " entry " << entry;
    }
    std::vector<std::string> lines;
    for (const shell::EntryChange& change : imported.plan.changes) {
      lines.push_back(shell::change_line(change));
    }
    // Compares the order of the lines as well as their text.
    EXPECT_EQ(lines, partial.changes) << partial.name;
  }
}

// ---------------------------------------------------------------------------------------------
// The digest: another program changes entries between the export and the import

TEST(ImportDigest, KeepsAnotherProgramsChangeAndRefusesAnEditOnBothSides) {
  const operations::DirectoryRecords at_export = plain_directory();
  const std::string csv = shell::directory_as_csv(at_export);
  // The user edits entry 3's name and entry 9's name in a spreadsheet (whole rows, digests kept).
  std::string edited = csv;
  const auto replace = [&](std::string_view from, std::string_view to) {
    // Replaces the first match only, and the text must be present: `replace` throws when `find`
    // comes back with no position.
    edited.replace(edited.find(from), from.size(), to);
  };
  // The closing quote is part of the search text, since without it the search could also match the
  // start of "Entry 30". The digest in the row stays that of the old name, and this mismatch is
  // how the edit is recognised.
  replace("\"Entry 3\"", "\"Entry three\"");
  replace("\"Entry 9\"", "\"Entry nine\"");
  for (const ImportFormat format : {ImportFormat::Csv, ImportFormat::Json}) {
    std::string input = edited;
    if (format == ImportFormat::Json) {
      // The same two edits in the JSON export. The 9 is the length of the replaced text, seven
      // characters and two quotes.
      input = shell::directory_as_json(at_export);
      input.replace(input.find("\"Entry 3\""), 9, "\"Entry three\"");
      input.replace(input.find("\"Entry 9\""), 9, "\"Entry nine\"");
    }
    // Meanwhile another program changes entry 5 (not edited by the user) and entry 9 (edited).
    operations::DirectoryRecords now = at_export;
    // Only the file changes here, so the input's row for entry 5 still matches its digest: not
    // edited, and the file's version wins.
    directory::assign_text(entry_of(now.entries, 5), directory::field::kName, "Other 5");
    // Now entry 9 differs from the export on both sides, with two different names, and neither
    // side can be preferred.
    directory::assign_text(entry_of(now.entries, 9), directory::field::kName, "Other 9");
    const Imported both = import_over(now, input, format);
    EXPECT_EQ(all_lines(both.reading.problems), "");
    // Entry 3, edited only in the input, and entry 5, changed only in the file, must not be in
    // this list.
    EXPECT_EQ(both.plan.conflicts, std::vector<int>{9}) << format_name(format);
    // The first 64 characters end at "since"; the advice that follows in the line is left out of
    // this check.
    EXPECT_EQ(shell::conflict_line(both.plan.conflicts).substr(0, 64),
              "entry 9 was edited in the input and changed in KORVENT.DIR since");

    // Without the change to entry 9: entry 3 is applied, entry 5 keeps the other program's name.
    directory::assign_text(entry_of(now.entries, 9), directory::field::kName, "Entry 9");
    const Imported one = import_over(now, input, format);
    EXPECT_TRUE(one.plan.conflicts.empty()) << format_name(format);
    // Taken from `now` and not from the export, so it already holds "Other 5", which the import
    // has to leave alone.
    directory::EntryRecords expected = now.entries;
    directory::assign_text(entry_of(expected, 3), directory::field::kName, "Entry three");
    directory::assign_text(entry_of(expected, 9), directory::field::kName, "Entry nine");
    EXPECT_EQ(one.plan.records, expected) << format_name(format);
    // Entries 3 and 9. Entry 5 is not among them, although its row in the input differs from the
    // file. The check stops the test on failure because the next line reads the first element.
    ASSERT_EQ(one.plan.changes.size(), 2U);
    EXPECT_EQ(shell::change_line(one.plan.changes[0]), "entry 3: name");

    // A file that already holds the edit is no conflict and changes nothing more.
    const Imported again = import_over({now.header, expected}, input, format);
    EXPECT_TRUE(again.plan.conflicts.empty());
    EXPECT_TRUE(again.plan.changes.empty());
  }
}

// ---------------------------------------------------------------------------------------------
// Refusals

struct Refusal {
  std::string_view name;
  ImportFormat format;
  std::string input;
  // Compared with the front of the list only; a bad input may have further problems behind it.
  std::string line;  // the first problem
};

std::string csv_of(std::string_view header, std::string_view row) {
  return std::string(header) + "\r\n" + std::string(row) + "\r\n";
}

// A whole exported row of entry 1 with one column's value replaced.
std::string whole_row_with(std::string_view column, std::string_view value) {
  // A row with a digest must give every column, so a bad digest can only be reached through a
  // complete row: a short one would be refused for its missing columns first.
  const std::string csv = shell::directory_as_csv(plain_directory());
  const std::string header = csv.substr(0, csv.find("\r\n"));
  // The header's length plus two for its CR LF.
  const std::size_t row_start = header.size() + 2;
  const std::string row = csv.substr(row_start, csv.find("\r\n", row_start) - row_start);
  std::vector<std::string> names;
  std::vector<std::string> values;
  // When no comma is left, `min` turns the failed search into the end of the text, and the step
  // past it ends the loop. The `<=` lets an empty last field be counted: "a," gives "a" and "".
  for (std::size_t at = 0; at <= header.size();) {
    const std::size_t end = std::min(header.find(',', at), header.size());
    names.push_back(header.substr(at, end - at));
    at = end + 1;
  }
  // Splits at each comma without regard to quotes, which holds while none of entry 1's texts
  // contains one. The quotes stay part of the values, so the row can be joined again unchanged.
  for (std::size_t at = 0; at <= row.size();) {
    const std::size_t end = std::min(row.find(',', at), row.size());
    values.push_back(row.substr(at, end - at));
    at = end + 1;
  }
  std::string out = header + "\r\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ',';
    // The value goes in as it is given, so a caller who wants it quoted has to bring the quotes,
    // as the digest case does.
    out += names[i] == column ? std::string(value) : values[i];
  }
  return out + "\r\n";
}

// Takes whole objects with their braces, separated by commas, so one call can give several
// entries, as the duplicate case does.
std::string json_entry(std::string_view members) {
  return "{\"entries\": [" + std::string(members) + "]}";
}

TEST(ImportRefusals, EachBadInputIsOneLineThatSaysWhereAndWhat) {
  // One character more than the name field's 24.
  const std::string too_long_name(25, 'x');
  const Refusal refusals[] = {
      {"UnknownColumn", ImportFormat::Csv, csv_of("entry,phon", "7,1"),
       "line 1: unknown column \"phon\""},
      {"RepeatedColumn", ImportFormat::Csv, csv_of("entry,phone,phone", "7,1,2"),
       "line 1: the column \"phone\" is repeated"},
      {"NoEntryColumn", ImportFormat::Csv, csv_of("phone", "1"),
       "line 1: no column entry, which names the entry of each row"},
      {"DigestWithoutEveryColumn", ImportFormat::Csv, csv_of("entry,phone,digest", "7,1,x"),
       "line 1: a row with digest is a whole exported row, and gives every column; missing: "
       "blank, name, phone_length, baud, parity, data_bits, stop_bits, echo, mesg, strip, "
       "field_26, pace_characters, pace, trailing, header_marker"},
      {"DuplicateEntry", ImportFormat::Csv, "entry,phone\n7,1\n\n7,2\n",
       "line 4, column entry: entry 7 is given twice, first at line 2"},
      {"MissingEntry", ImportFormat::Csv, csv_of("entry,phone", ",1"),
       "line 2, column entry: no entry number"},
      {"EntryOutsideTheRange", ImportFormat::Csv, csv_of("entry,phone", "61,1"),
       "line 2, column entry: 61 is outside 1 to 60"},
      {"EntryZero", ImportFormat::Csv, csv_of("entry", "0"),
       "line 2, column entry: 0 is outside 1 to 60"},
      {"TextTooLong", ImportFormat::Csv, csv_of("entry,name", "7," + too_long_name),
       "line 2, column name: 25 characters, and the field holds 24"},
      {"NoPicture", ImportFormat::Csv, csv_of("entry,name", "7,\"\xE2\x82\xAC\""),
       "line 2, column name: U+20AC is no character of code page 437 (a control code is written "
       "as its picture, byte 0 as U+2400)"},
      {"AControlCodeItself", ImportFormat::Csv, csv_of("entry,name", "7,\"a\tb\""),
       "line 2, column name: U+0009 is no character of code page 437 (a control code is written "
       "as its picture, byte 0 as U+2400)"},
      {"BeyondTheBasicPlane", ImportFormat::Json, json_entry(R"({"entry": 7, "name": "😀"})"),
       "entry 7, member name: U+1F600 is no character of code page 437 (a control code is "
       "written as its picture, byte 0 as U+2400)"},
      {"NumberOutside", ImportFormat::Csv, csv_of("entry,strip", "7,32768"),
       "line 2, column strip: 32768 is outside -32768 to 32767"},
      {"NumberFarOutside", ImportFormat::Csv, csv_of("entry,pace", "7,-99999999999999999999"),
       "line 2, column pace: -99999999999999999999 is outside -32768 to 32767"},
      {"NotANumber", ImportFormat::Csv, csv_of("entry,phone_length", "7,0E+47"),
       "line 2, column phone_length: \"0E+47\" is not a whole number"},
      {"EmptyNumber", ImportFormat::Csv, csv_of("entry,pace", "7,"),
       "line 2, column pace: \"\" is not a whole number"},
      {"TrailingNotHex", ImportFormat::Csv, csv_of("entry,trailing", "7,0E+47"),
       "line 2, column trailing: \"0E+47\" is not 48 hexadecimal digits"},
      {"DigestNotHex", ImportFormat::Csv, whole_row_with("digest", "\"12345\""),
       "line 2, column digest: \"12345\" is not 16 hexadecimal digits"},
      {"SettingTooLong", ImportFormat::Csv, csv_of("entry,parity", "7,NE"),
       "line 2, column parity: \"NE\" is longer than one character"},
      {"BlankNotATruth", ImportFormat::Csv, csv_of("entry,blank", "7,yes"),
       "line 2, column blank: \"yes\" is neither true nor false"},
      {"HeaderMarkerDiffers", ImportFormat::Csv, csv_of("entry,header_marker", "7,INITIALXXX"),
       "line 2, column header_marker: \"INITIALXXX\" is not the marker of the directory file, "
       "\"INITIALIII\""},
      {"UnclosedQuote", ImportFormat::Csv, "entry,name\n7,x\n8,\"open\n9,y\n",
       "line 3: the quote that opens a field here is never closed"},
      {"QuoteInsideUnquoted", ImportFormat::Csv, "entry,name\n7,a\"b\n",
       "line 2: not CSV: a quote inside an unquoted field, or a character after a closing quote "
       "(write \"\" for a quote inside a quoted field)"},
      {"FieldCount", ImportFormat::Csv, csv_of("entry,name", "7,a,b"),
       "line 2: 3 fields, and the header row has 2"},
      {"FieldCountAfterLoneCarriageReturns", ImportFormat::Csv, "entry,name\r7,a\r\r8,a,b\r",
       "line 4: 3 fields, and the header row has 2"},
      {"Empty", ImportFormat::Csv, "", "the input is empty: not even a header row"},
      {"NotUtf8", ImportFormat::Csv, "entry,name\n7,ok\n8,caf\xE9\n",
       "line 3: the input is not UTF-8 (an export is)"},
      {"TooLarge", ImportFormat::Csv, std::string(shell::kImportLimit + 1, '\n'),
       "the input is larger than 1 MiB (1048576 bytes); an export is some 40 KiB"},
      {"JsonUnknownMember", ImportFormat::Json, json_entry(R"({"entry": 7, "phon": "1"})"),
       "entry 7: unknown member \"phon\""},
      {"JsonRepeatedMember", ImportFormat::Json,
       json_entry(R"({"entry": 7, "phone": "1", "phone": "2"})"),
       "entry 7: the member \"phone\" is repeated"},
      {"JsonRepeatedTopMember", ImportFormat::Json, R"({"entries": [], "entries": []})",
       "the member \"entries\" is repeated"},
      {"JsonMissingEntryByIndex", ImportFormat::Json, json_entry(R"({"entry": 1}, {"phone": "1"})"),
       "entries[1]: no member entry"},
      {"JsonDuplicateEntry", ImportFormat::Json, json_entry(R"({"entry": 7}, {"entry": 7})"),
       "entries[1], member entry: entry 7 is given twice, first at entries[0]"},
      {"JsonNull", ImportFormat::Json, json_entry(R"({"entry": 7, "name": null})"),
       "entry 7, member name: null where a text is wanted"},
      {"JsonFraction", ImportFormat::Json, json_entry(R"({"entry": 7, "strip": 1.5})"),
       "entry 7, member strip: 1.5 has a fraction; a whole number from -32768 to 32767 is wanted"},
      {"JsonFractionalEntry", ImportFormat::Json, json_entry(R"({"entry": 7.0})"),
       "entries[0], member entry: 7.0 has a fraction; a whole number from 1 to 60 is wanted"},
      {"JsonNumberForText", ImportFormat::Json, json_entry(R"({"entry": 7, "phone": 5550100})"),
       "entry 7, member phone: a number where a text is wanted"},
      {"JsonTextForNumber", ImportFormat::Json, json_entry(R"({"entry": 7, "strip": "1"})"),
       "entry 7, member strip: \"1\" is a text; a whole number from -32768 to 32767 is wanted"},
      {"JsonTextForTruth", ImportFormat::Json, json_entry(R"({"entry": 7, "blank": "true"})"),
       "entry 7, member blank: a text where true or false is wanted"},
      {"JsonHugeNumber", ImportFormat::Json,
       json_entry(R"({"entry": 7, "pace": 18446744073709551615})"),
       "entry 7, member pace: 9223372036854775807 is outside -32768 to 32767"},
      {"JsonArrayAsValue", ImportFormat::Json, json_entry(R"({"entry": 7, "name": ["a"]})"),
       "entry 7, member name: an array or object where a text is wanted"},
      {"JsonMarkerDiffers", ImportFormat::Json, R"({"header_marker": "INITIAL", "entries": []})",
       "the top, member header_marker: \"INITIAL\" is not the marker of the directory file, "
       "\"INITIALIII\""},
      {"JsonDoesNotParse", ImportFormat::Json, "{\"entries\": [\n{\"entry\": 7,}]}",
       "not JSON: parse error at line 2, column 13: syntax error while parsing object key - "
       "unexpected '}'; expected string literal"},
      {"JsonNotAnObject", ImportFormat::Json, "[1, 2]",
       "the input is not a JSON object {\"entries\": [...]}"},
      {"JsonNoEntries", ImportFormat::Json, R"({"header_marker": "INITIALIII"})",
       "no member entries, the array of the entries"},
      {"JsonUnknownTopMember", ImportFormat::Json, R"({"entries": [], "extra": 1})",
       "unknown member \"extra\" (the members are header_marker and entries)"},
      {"JsonDigestWithoutEveryMember", ImportFormat::Json,
       json_entry(R"({"entry": 7, "digest": "0123456789abcdef"})"),
       "entry 7: an entry with digest is a whole exported entry, and gives every member; missing: "
       "blank, name, phone, phone_length, baud, parity, data_bits, stop_bits, echo, mesg, strip, "
       "field_26, pace_characters, pace, trailing"},
  };
  for (const Refusal& refusal : refusals) {
    // No directory is involved: each of these problems is found from the input alone, before there
    // is a file to compare with.
    const shell::ImportReading reading = read_import(refusal.input, refusal.format);
    // Has to stop the test when it fails, since `front` on an empty vector is undefined.
    ASSERT_FALSE(reading.problems.empty()) << refusal.name;
    EXPECT_EQ(reading.problems.front(), refusal.line) << refusal.name;
    // One problem discards all edits, those of good rows included: NotUtf8 has a sound row for
    // entry 7 before the bad one, and still nothing of it may be applied.
    EXPECT_TRUE(reading.edits.empty()) << refusal.name;
  }
}

// Whether an entry is blank follows from its name, and the name may be given only in the file.
// That is why this disagreement is found by the plan and not by the reading.
TEST(ImportRefusals, ABlankThatDisagreesWithTheNameIsToldAfterLoading) {
  const operations::DirectoryRecords file = plain_directory();
  // Entry 4 is blank in the file; entry 5 is not.
  const Imported agreeing =
      import_over(file, "entry,blank,name\n4,false,Four\n5,true,-----\n", ImportFormat::Csv);
  EXPECT_EQ(all_lines(agreeing.reading.problems), "");
  // Both rows give a name along with blank, and blank is held against that new name, not the old
  // one: entry 4 stops being blank and entry 5 becomes blank.
  EXPECT_TRUE(agreeing.plan.problems.empty());
  EXPECT_EQ(agreeing.plan.changes.size(), 2U);
  const Imported disagreeing =
      import_over(file, "entry,blank\n4,false\n5,TRUE\n", ImportFormat::Csv);
  // Here no name is given, so the file's names decide: entry 4 still begins with the dashes and
  // entry 5 is "Entry 5". The plan's problems still tell the line of the input. The upper-case
  // TRUE of the second row is accepted as true, and is refused only for disagreeing.
  EXPECT_EQ(all_lines(disagreeing.plan.problems),
            "line 2, column blank: false, but the name begins with \"-----\", which makes a blank "
            "entry\n"
            "line 3, column blank: true, but the name does not begin with \"-----\", which makes a "
            "blank entry\n");
}

TEST(ImportRefusals, AtMostTenProblemsAreToldThenHowManyMore) {
  std::string input = "entry,strip\n";
  for (int entry = 1; entry <= 13; ++entry) input += std::to_string(entry) + ",x\n";
  const std::vector<std::string> lines =
      shell::problem_lines(read_import(input, ImportFormat::Csv).problems);
  // Ten problems and the line that counts the rest. The test stops here on failure because the
  // next checks read elements 9 and 10.
  ASSERT_EQ(lines.size(), 11U);
  EXPECT_EQ(lines[9], "line 11, column strip: \"x\" is not a whole number");
  // 13 problems less the 10 told leaves 3.
  EXPECT_EQ(lines[10], "and 3 more problems");
}

}  // namespace
