// The command-line actions against the screen: on the same directory files an action leaves the
// same bytes as the screen's operation with the matching answers, sends the printer the same
// listing, and writes it as the same lines in UTF-8; the exports read back, by a CSV and a JSON
// reader, field for field as the record layout holds them; every failure ending as a status and
// a line.
#include "shell/actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/cp437.h"
#include "codepage/cp437_text.h"
#include "csvlib/csv_library.h"
#include "output/printer.h"
#include "shell/program.h"
#include "support/fake_disk.h"
#include "support/fakes.h"
#include "support/same_directory.h"

using testing_support::same_directory;

namespace {

using shell::Action;
using shell::ActionKind;
using shell::EntryPair;
using testing_support::ConsoleRig;
using testing_support::DiskStep;
using testing_support::FakeDisk;
using testing_support::FakePrinterPort;

constexpr std::size_t kRecord = 128;
// The bytes of a record that hold the entry's fields. The 24 bytes from here to the end of the 128
// are the trailing bytes, which the exports give as hex.
constexpr std::size_t kImage = 104;

// Entries count from 1 and follow four header records, so entry 1 starts at 4 * 128 = 512 and
// entry 60 at 63 * 128 = 8064. The last record therefore ends at 8192.
std::size_t entry_offset(int entry) {
  return static_cast<std::size_t>(entry + 3) * kRecord;
}

// Writes in place and grows the file with zeros when the bytes reach past its end. Any gap before
// the offset also becomes zeros, which is how records written without trailing bytes get them once
// a later record is put.
void put(std::string& file, std::size_t offset, std::string_view bytes) {
  if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size(), '\0');
  file.replace(offset, bytes.size(), bytes);
}

// Longer text is cut to the width, so the fields after it keep their offsets.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The low byte comes first, and negative values go through their 16-bit two's complement form: -3
// becomes 0xFFFD and is stored as FD FF.
std::string le16(int value) {
  const auto bits = static_cast<std::uint16_t>(value);
  return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

// A whole entry image: name, phone (right-justified), lengths, line settings and the rest.
std::string entry_image(std::string_view name, std::string_view phone, std::string_view baud,
                        std::string_view settings, int strip, std::string_view pace_chars,
                        int pace) {
  // The pieces must add up to 104 bytes: 24 + 36 + 2 + 4 + 5 + 2 + 26 + 3 + 2. The phone may have
  // at most 36 characters and the baud at most 4, since the padding is an unsigned subtraction.
  // The settings must be exactly five characters, because nothing pads them and the later fields
  // would shift.
  std::string image = padded(std::string(name), 24);
  image += std::string(36 - phone.size(), ' ') + std::string(phone);
  image += le16(static_cast<int>(phone.size()));
  image += std::string(4 - baud.size(), ' ') + std::string(baud);
  image += settings;
  image += le16(strip);
  image += std::string(26, '/');
  image += padded(std::string(pace_chars), 3);
  image += le16(pace);
  return image;
}

// The name starts with five hyphens, which is what marks an entry as blank in the comparisons
// further down.
const std::string kBlankImage =
    entry_image("------------------------", "- --- --- ----", "1200", "N81NN", 0, "", 0);

// Records 1 to 4 with the marker and bytes of their own, as the terminal program leaves them.
std::string header_records() {
  std::string bytes(4 * kRecord, '\0');
  // The step of 5 is odd, so 256 bytes in a row are all different and a header byte that was moved
  // or overwritten shows up in a comparison of whole files.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 5 + 1) & 0xFF);
  bytes.replace(0, 10, "INITIALIII");
  return bytes;
}

// A directory of named entries in no order, blank entries among them, trailing bytes that differ
// from record to record, and bytes after record 64.
std::string mixed_directory() {
  std::string file = header_records();
  const std::vector<std::string> images = {
      entry_image("Zebra Systems BBS", "1-800-555-0199", "2400", "N81NN", 0, "", 0),
      kBlankImage,
      entry_image("Caf\x82 Modem Club", "(212) 555-0143", "1200", "E71YN", 12, "^Q", 1),
      entry_image("amateur radio", "555-0123", "300", "N82NY", -3, "", 0),
      entry_image("----- old entry", "555", "9600", "N81NN", 0, "", 0),
      entry_image("\xC9\xCD\xCD\xBB boxed", "99,,,ATDT 4412", "2400", "E71NN", 1, "abc", 7),
      entry_image("Amateur Radio Net", "555-0123-555-0123-555-0123", " 300", "N81NN", 0, "", 0),
  };
  for (int entry = 1; entry <= 60; ++entry) {
    // The product modulo 9 gives 0 to 8, and 7 and 8 wrap round to the first two images. Entry 1
    // gives 7 and so the first image, entry 2 gives 14 % 9 = 5 and so the boxed name. Images
    // repeat, so a sort also meets entries with equal fields.
    const std::string& image = images[static_cast<std::size_t>(entry * 7 % 9) % images.size()];
    put(file, entry_offset(entry), image);
    // The letter depends on the position and not on the image, so two entries with equal fields
    // can still be told apart by their trailing bytes. Entry 1 gets 'b', entry 26 gets 'a'.
    put(file, entry_offset(entry) + kImage, std::string(24, static_cast<char>('a' + entry % 26)));
  }
  // The length is given because the text holds a zero byte, at which a plain C string would end:
  // 16 characters, the zero and 0xFF make 18.
  return file + std::string("after record 64 \0\xFF", 18);
}

// Every one of the 256 bytes somewhere in a text field, quotes, commas and line ends included.
std::string every_byte_directory() {
  std::string file = header_records();
  for (int entry = 1; entry <= 60; ++entry) {
    std::string image(kRecord, '\0');
    for (std::size_t i = 0; i < kRecord; ++i) {
      // The step of 3 is odd, so the 128 bytes of one record are all different, and the multiple
      // of 131 starts each record at another value. Entry 2 starts at 262 & 0xFF = 6, which makes
      // the third byte of its name 12, a form feed.
      image[i] = static_cast<char>((static_cast<std::size_t>(entry) * 131 + i * 3) & 0xFF);
    }
    if (entry % 5 == 0) image.replace(0, 24, "\"quoted\", with\r\na break");
    // This comes after the quoted name on purpose of the result: entry 35 takes both, and its
    // hyphens replace the first five characters, leaving a blank entry whose name still holds a
    // quote, a comma and a line break.
    if (entry % 7 == 0) image.replace(0, 5, "-----");
    if (entry % 11 == 0) image.replace(66, 5, "     ");  // one-character fields of a blank
    put(file, entry_offset(entry), image);
  }
  return file;
}

// Marker and ten entries only: records beyond the end read as zeros.
std::string short_directory() {
  std::string file = header_records();
  for (int entry = 1; entry <= 10; ++entry) {
    // The names count down from "Entry 10" to "Entry 1", so the sort has something to reorder. The
    // file stops after the fields of entry 10, at 13 * 128 + 104 = 1768 bytes, so even that
    // entry's trailing bytes lie beyond the end.
    put(file, entry_offset(entry),
        entry_image("Entry " + std::to_string(11 - entry), "555", "1200", "N81NN", 0, "", 0));
  }
  return file;
}

// Sixty blank entries from the sort's 300-baud template, a header and nothing else.
std::string blank_directory() {
  std::string file = header_records();
  const std::string blank300 =
      entry_image("------------------------", "- --- --- ----", "300", "E71NN", 0, "", 0);
  for (int entry = 1; entry <= 60; ++entry) put(file, entry_offset(entry), blank300);
  return file;
}

struct Fixture {
  std::string_view name;
  std::string bytes;
};

// The files are built anew on each call, so no test can see what another did to its copy.
std::vector<Fixture> fixtures() {
  return {{"Mixed", mixed_directory()},
          {"EveryByte", every_byte_directory()},
          {"Short", short_directory()},
          {"AllBlank", blank_directory()}};
}

// The screen's run of the program with these keys typed.
struct ScreenRun {
  shell::Outcome outcome;
  std::optional<std::string> file;
  std::string printed;
};

// Runs the whole program on a fake disk and returns what is left behind. The keys must end with
// the choice that leaves the menu. Keys left over mean that the dialogue asked for fewer answers
// than the caller assumed, so the run would not be the one the action is compared with.
ScreenRun run_screen(const std::string& file, std::string_view keys) {
  ConsoleRig rig;
  FakeDisk disk;
  disk.contents = file;
  rig.keys.type(keys);
  ScreenRun run;
  run.outcome = shell::run_program({rig.console, disk, 80, [] {}});
  EXPECT_TRUE(rig.keys.exhausted()) << "keys left over";
  run.file = disk.contents;
  run.printed = rig.printer.bytes;
  return run;
}

struct ActionRig {
  FakeDisk disk;
  FakePrinterPort printer;
  std::string output;
  shell::OutputWritten written;  // what the writer of standard output reports

  shell::Outcome run(const Action& action) {
    const auto write_output = [this](std::string_view text) {
      if (written.result == shell::OutputWritten::Result::Written) output += text;
      return written;
    };
    return shell::run_action(action, {disk, printer, write_output, platform::csv_library});
  }
};

// The move's keys for these exchanges: each pair as the two answers, then the empty answer.
std::string move_keys(const std::vector<EntryPair>& pairs) {
  // One pair {1, 60} gives "1\r1\r60\r\r0\r": the menu choice, the two answers, the empty answer
  // that ends the move, and the choice that leaves the program. With no pairs the empty answer
  // follows the choice at once.
  std::string keys = "1\r";
  for (const EntryPair& pair : pairs) {
    keys += std::to_string(pair.first) + "\r" + std::to_string(pair.second) + "\r";
  }
  return keys + "\r0\r";
}

// The printer's bytes that --list's lines stand for, read back here on their own: each line's
// characters are bytes as the export maps them, each line end is the printer's CR LF, and a
// carriage return of the text is followed by the line feed the printer stream adds to it.
std::string printed_from_listing(const std::string& listing) {
  std::string printed;
  std::size_t at = 0;
  while (at < listing.size()) {
    const std::size_t end = listing.find('\n', at);
    EXPECT_NE(end, std::string::npos) << "the listing ends without a line end";
    if (end == std::string::npos) break;
    const std::optional<std::string> bytes = console::field_from_utf8(listing.substr(at, end - at));
    EXPECT_TRUE(bytes.has_value()) << "not a line of pictures: " << listing.substr(at, end - at);
    for (const char c : bytes.value_or("")) {
      printed += c;
      if (c == '\r') printed += '\n';
    }
    printed += "\r\n";
    at = end + 1;
  }
  return printed;
}

struct Exchanges {
  std::string_view name;
  std::vector<EntryPair> pairs;
};

// Order matters in Chain. Applied in turn, its four exchanges leave entry 60 in place 1, 3 in 2, 4
// in 3, 1 in 4 and 2 in 60, which exchanging the original entries pair by pair would not give. In
// BackAndForth the second pair undoes the first, so 12 and 40 alone end up moved.
const Exchanges kExchanges[] = {
    {"None", {}},
    {"OnePair", {{1, 60}}},
    {"WithItself", {{7, 7}}},
    {"Chain", {{1, 2}, {2, 3}, {3, 4}, {60, 1}}},
    {"BackAndForth", {{5, 9}, {9, 5}, {12, 40}}},
};

TEST(ActionsAgainstTheScreen, SortLeavesTheBytesOfChoiceThreeAnsweredY) {
  for (const Fixture& fixture : fixtures()) {
    const ScreenRun screen = run_screen(fixture.bytes, "3\rY\r0\r");
    ASSERT_EQ(screen.outcome.status, shell::kStatusDone) << fixture.name;
    ActionRig action;
    action.disk.contents = fixture.bytes;
    const shell::Outcome outcome = action.run({ActionKind::Sort, {}});
    EXPECT_EQ(outcome.status, shell::kStatusDone) << fixture.name << ": " << outcome.error_line;
    EXPECT_EQ(outcome.error_line, "") << fixture.name;
    EXPECT_TRUE(same_directory(action.disk.contents, screen.file)) << fixture.name;
    EXPECT_NE(action.disk.contents, std::optional<std::string>(fixture.bytes)) << fixture.name;
    EXPECT_EQ(action.output, "") << fixture.name;
    EXPECT_EQ(action.printer.bytes, "") << fixture.name;
    EXPECT_TRUE(action.disk.journals.empty()) << fixture.name;
  }
}

TEST(ActionsAgainstTheScreen, SwapLeavesTheBytesOfTheMoveGivenTheSameAnswers) {
  for (const Fixture& fixture : fixtures()) {
    for (const Exchanges& exchanges : kExchanges) {
      const std::string name = std::string(fixture.name) + "/" + std::string(exchanges.name);
      const ScreenRun screen = run_screen(fixture.bytes, move_keys(exchanges.pairs));
      ASSERT_EQ(screen.outcome.status, shell::kStatusDone) << name;
      ActionRig action;
      action.disk.contents = fixture.bytes;
      const shell::Outcome outcome = action.run({ActionKind::Swap, exchanges.pairs});
      EXPECT_EQ(outcome.status, shell::kStatusDone) << name << ": " << outcome.error_line;
      EXPECT_TRUE(same_directory(action.disk.contents, screen.file)) << name;
      EXPECT_EQ(action.output, "") << name;
      // Written back once, whatever the number of exchanges.
      EXPECT_EQ(action.disk.count(DiskStep::Open), 1) << name;
    }
  }
}

TEST(ActionsAgainstTheScreen, PrintSendsTheBytesOfChoiceTwoAndListWritesTheirLines) {
  for (const Fixture& fixture : fixtures()) {
    const ScreenRun screen = run_screen(fixture.bytes, "2\r0\r");
    ASSERT_EQ(screen.outcome.status, shell::kStatusDone) << fixture.name;
    ASSERT_FALSE(screen.printed.empty());

    ActionRig print;
    print.disk.contents = fixture.bytes;
    EXPECT_EQ(print.run({ActionKind::Print, {}}).status, shell::kStatusDone) << fixture.name;
    EXPECT_EQ(print.printer.bytes, screen.printed) << fixture.name;
    EXPECT_EQ(print.printer.documents, 1) << fixture.name;
    EXPECT_EQ(print.output, "") << fixture.name;

    ActionRig list;
    list.disk.contents = fixture.bytes;
    EXPECT_EQ(list.run({ActionKind::List, {}}).status, shell::kStatusDone) << fixture.name;
    EXPECT_EQ(printed_from_listing(list.output), screen.printed) << fixture.name;
    EXPECT_EQ(list.printer.bytes, "") << fixture.name;  // --list prints nothing
    EXPECT_EQ(list.output.find('\r'), std::string::npos) << fixture.name;
    EXPECT_EQ(list.output.find('\f'), std::string::npos) << fixture.name;
    // Neither touched the file.
    EXPECT_TRUE(same_directory(print.disk.contents, std::optional<std::string>(fixture.bytes)))
        << fixture.name;
    EXPECT_TRUE(same_directory(list.disk.contents, std::optional<std::string>(fixture.bytes)))
        << fixture.name;
  }
}

// A field's carriage return, line feed, form feed and zero byte are pictures on their entry's
// line; only the printer's own line ends end lines, a full line's among them.
TEST(ActionsAgainstTheScreen, ListKeepsEveryByteOfAFieldOnItsLine) {
  std::string file = header_records();
  for (int entry = 1; entry <= 60; ++entry) put(file, entry_offset(entry), kBlankImage);
  put(file, entry_offset(1),
      entry_image(std::string("A\rB\nC\fD\0E", 9), "555-0111", " 300", "E71NN", 1, "\r", 2));
  // A three-digit strip value and a pace: the pace no longer fits and starts the next line.
  put(file, entry_offset(2), entry_image("Wide", "555-0112", "2400", "N81NN", 100, "abc", 1));
  ActionRig list;
  list.disk.contents = file;
  ASSERT_EQ(list.run({ActionKind::List, {}}).status, shell::kStatusDone);
  std::istringstream stream(list.output);
  std::vector<std::string> lines;
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 63U) << list.output;
  EXPECT_EQ(lines[2].substr(0, 3 + 4 * 3 + 5),
            " 1-A\u266AB\u25D9C\u2640D\u2400E");  // 9 bytes, 5 of them pictures
  EXPECT_TRUE(lines[2].ends_with("p=\u266A  ")) << lines[2];
  EXPECT_TRUE(lines[3].ends_with(" 100   ")) << lines[3];
  EXPECT_EQ(lines[4], "p=abc");
  EXPECT_TRUE(lines[5].starts_with(" 3-------")) << lines[5];
}

TEST(ActionsAgainstTheScreen, ListShowsTheCodePageAsOnTheScreen) {
  ActionRig list;
  list.disk.contents = mixed_directory();
  ASSERT_EQ(list.run({ActionKind::List, {}}).status, shell::kStatusDone);
  std::istringstream lines(list.output);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  // Sixty entry lines after the two; a line of exactly 80 characters ends by itself, and its
  // line end then leaves an empty line, as on the printer.
  ASSERT_GE(all.size(), 62U);
  // Empty lines are left out of the count, because how many there are depends on how many entry
  // lines reach 80 characters. The 62 are the title, the column heads and sixty entries.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& l) { return !l.empty(); }),
            62);
  EXPECT_EQ(all[0], "===DIALING DIRECTORY===");
  EXPECT_EQ(all[1],
            "   Name                             Phone #   Comm Param  Echo Mesg Strip Pace ");
  // The two names stand at several places in this directory, so any line may show them. The
  // accented letter is stored as 0x82 and the box corner and lines as C9 CD CD BB.
  bool cafe = false;
  bool boxed = false;
  for (const std::string& line : all) {
    cafe = cafe || line.find("Caf\u00E9 Modem Club") != std::string::npos;
    boxed = boxed || line.find("\u2554\u2550\u2550\u2557 boxed") != std::string::npos;
  }
  EXPECT_TRUE(cafe) << list.output;
  EXPECT_TRUE(boxed) << list.output;
}

// ---------------------------------------------------------------------------------------------
// The exports, read back

// An RFC 4180 reader: quoted fields with doubled quotes, CR LF between records.
std::vector<std::vector<std::string>> read_csv(const std::string& text) {
  // Reads character by character with one piece of state, whether it is inside quotes. Inside them
  // commas and line ends are plain text; outside, a comma ends the field and CR LF ends the field
  // and the record.
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (quoted) {
      // The doubled quote has to be tried before the closing one, or the first of the two would
      // end the field. The text "a""b" in quotes reads as a"b.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        i += 2;
      } else if (c == '"') {
        quoted = false;
        ++i;
      } else {
        field += c;
        ++i;
      }
    } else if (c == '"') {
      EXPECT_TRUE(field.empty()) << "a quote inside an unquoted field";
      quoted = true;
      ++i;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      ++i;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
      i += 2;
    } else {
      EXPECT_NE(c, '\n') << "a bare line feed outside quotes";
      field += c;
      ++i;
    }
  }
  EXPECT_FALSE(quoted) << "the text ends inside quotes";
  // A finished record leaves both empty, so anything still held here was not followed by CR LF.
  EXPECT_TRUE(row.empty() && field.empty()) << "the last record has no line end";
  return rows;
}

enum class Pad { Right, Left };  // a left-justified field is padded on its right
struct TextColumn {
  std::string_view name;
  std::size_t offset;
  std::size_t width;
  Pad pad;
};
// Offsets within the record. The gaps at 60, 71 and 102 are the two-byte numbers of the table
// below, and the two tables together cover all 104 bytes of the fields without overlap. A column
// added to one must keep that so.
constexpr TextColumn kTextColumns[] = {
    {"name", 0, 24, Pad::Right},      {"phone", 24, 36, Pad::Left},
    {"baud", 62, 4, Pad::Left},       {"parity", 66, 1, Pad::Right},
    {"data_bits", 67, 1, Pad::Right}, {"stop_bits", 68, 1, Pad::Right},
    {"echo", 69, 1, Pad::Right},      {"mesg", 70, 1, Pad::Right},
    {"field_26", 73, 26, Pad::Right}, {"pace_characters", 99, 3, Pad::Right},
};
struct NumberColumn {
  std::string_view name;
  std::size_t offset;
};
constexpr NumberColumn kNumberColumns[] = {{"phone_length", 60}, {"strip", 71}, {"pace", 102}};

// One entry as an export gives it: every column by name, as text.
using Fields = std::vector<std::pair<std::string, std::string>>;

// The columns every entry has in both exports.
std::vector<std::string_view> entry_column_names() {
  std::vector<std::string_view> names = {"entry", "blank"};
  for (const TextColumn& column : kTextColumns) names.push_back(column.name);
  for (const NumberColumn& column : kNumberColumns) names.push_back(column.name);
  names.insert(names.end(), {"trailing", "digest"});
  return names;
}

// Every column of `wanted` is among `names`; else which are not, and the columns there are.
::testing::AssertionResult has_columns(const std::vector<std::string>& names,
                                       const std::vector<std::string_view>& wanted) {
  std::string missing;
  for (const std::string_view name : wanted) {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      missing += " " + std::string(name);
    }
  }
  if (missing.empty()) return ::testing::AssertionSuccess();
  std::string there;
  for (const std::string& name : names) there += " " + name;
  return ::testing::AssertionFailure() << "no column" << missing << "; the columns are" << there;
}

std::string field(const Fields& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return {};
}

std::string hex_of(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    // The cast comes before the shift because char may be signed: 0xC9 would otherwise be negative
    // and give an index outside the digits.
    hex += kDigits[static_cast<std::uint8_t>(c) >> 4];
    hex += kDigits[static_cast<std::uint8_t>(c) & 0x0F];
  }
  return hex;
}

// 64-bit FNV-1a over the whole record, big-endian digits.
std::string digest_of(const std::string& record) {
  std::uint64_t digest = 14695981039346656037ULL;
  for (const char c : record) digest = (digest ^ static_cast<std::uint8_t>(c)) * 1099511628211ULL;
  std::string digest_bytes;
  for (int shift = 56; shift >= 0; shift -= 8) {
    digest_bytes.push_back(static_cast<char>((digest >> shift) & 0xFF));
  }
  return hex_of(digest_bytes);
}

// An exported entry against the record's bytes in the file, field by field: the first column
// that differs, with what the export gives and what the record holds.
::testing::AssertionResult entry_matches(const Fields& fields, const std::string& file, int entry) {
  std::string record = file.substr(std::min(file.size(), entry_offset(entry)), kRecord);
  record.resize(kRecord, '\0');
  const auto differs = [&](std::string_view column, const std::string& exported,
                           const std::string& held) {
    return ::testing::AssertionFailure() << "entry " << entry << ", column " << column
                                         << ": exported " << ::testing::PrintToString(exported)
                                         << ", the record holds " << ::testing::PrintToString(held);
  };
  const auto check = [&](std::string_view column, const std::string& held) {
    const std::string exported = field(fields, column);
    return exported == held ? ::testing::AssertionSuccess() : differs(column, exported, held);
  };
  std::vector<std::pair<std::string_view, std::string>> expected = {
      {"entry", std::to_string(entry)},
      {"blank", record.compare(0, 5, "-----") == 0 ? "true" : "false"}};
  for (const TextColumn& column : kTextColumns) {
    const std::string exported = field(fields, column.name);
    const std::string held = record.substr(column.offset, column.width);
    const std::optional<std::string> bytes = console::field_from_utf8(exported);
    if (!bytes || bytes->size() > column.width) return differs(column.name, exported, held);
    const std::string blanks(column.width - bytes->size(), ' ');
    const std::string restored = column.pad == Pad::Right ? *bytes + blanks : blanks + *bytes;
    if (restored != held) return differs(column.name, exported, held);
  }
  for (const NumberColumn& column : kNumberColumns) {
    const auto low = static_cast<std::uint8_t>(record[column.offset]);
    const auto high = static_cast<std::uint8_t>(record[column.offset + 1]);
    expected.emplace_back(column.name,
                          std::to_string(static_cast<std::int16_t>(low | (high << 8))));
  }
  expected.emplace_back("trailing", hex_of(record.substr(kImage)));
  expected.emplace_back("digest", digest_of(record));
  for (const auto& [column, held] : expected) {
    if (auto result = check(column, held); !result) return result;
  }
  return ::testing::AssertionSuccess();
}

std::string export_of(const std::string& file, ActionKind kind) {
  ActionRig rig;
  rig.disk.contents = file;
  const shell::Outcome outcome = rig.run({kind, {}});
  EXPECT_EQ(outcome.status, shell::kStatusDone) << outcome.error_line;
  EXPECT_TRUE(same_directory(rig.disk.contents, std::optional<std::string>(file)));
  return rig.output;
}

std::string marker_of(const std::string& file) {
  return console::field_as_utf8(file.substr(0, 10));
}

// The CSV export of `file`, read back: the first thing that is not as the file holds it.
::testing::AssertionResult csv_reads_back(const std::string& file) {
  const std::vector<std::vector<std::string>> rows =
      read_csv(export_of(file, ActionKind::ExportCsv));
  if (rows.size() != 61U) return ::testing::AssertionFailure() << rows.size() << " rows, not 61";
  const std::vector<std::string>& header = rows[0];
  std::vector<std::string_view> wanted = entry_column_names();
  wanted.push_back("header_marker");
  if (auto result = has_columns(header, wanted); !result) return result;
  if (header.front() != "entry")
    return ::testing::AssertionFailure() << "entry is not the first column";
  for (int entry = 1; entry <= 60; ++entry) {
    const std::vector<std::string>& row = rows[static_cast<std::size_t>(entry)];
    if (row.size() != header.size()) {
      return ::testing::AssertionFailure() << "entry " << entry << " has " << row.size()
                                           << " fields, the header " << header.size();
    }
    Fields fields;
    for (std::size_t i = 0; i < row.size(); ++i) fields.emplace_back(header[i], row[i]);
    if (auto result = entry_matches(fields, file, entry); !result) return result;
    if (field(fields, "header_marker") != marker_of(file)) {
      return ::testing::AssertionFailure()
             << "entry " << entry << ", column header_marker: exported "
             << ::testing::PrintToString(field(fields, "header_marker"));
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(Exports, CsvReadsBackFieldByFieldAsTheRecordsHoldThem) {
  for (const Fixture& fixture : fixtures()) {
    EXPECT_TRUE(csv_reads_back(fixture.bytes)) << fixture.name;
  }
}

// An entry object of the JSON export as text by column: numbers and truths are JSON's own
// types, texts strings.
::testing::AssertionResult json_fields(const nlohmann::json& object, Fields& fields) {
  for (const auto& [key, value] : object.items()) {
    if (value.is_string()) {
      fields.emplace_back(key, value.get<std::string>());
    } else if (value.is_boolean()) {
      fields.emplace_back(key, value.get<bool>() ? "true" : "false");
    } else if (value.is_number_integer()) {
      fields.emplace_back(key, std::to_string(value.get<int>()));
    } else {
      return ::testing::AssertionFailure() << key << " is " << value.dump();
    }
  }
  return ::testing::AssertionSuccess();
}

// The JSON export of `file`, read back: the first thing that is not as the file holds it.
::testing::AssertionResult json_reads_back(const std::string& file) {
  const nlohmann::json document = nlohmann::json::parse(export_of(file, ActionKind::ExportJson));
  if (document.value("header_marker", std::string()) != marker_of(file)) {
    return ::testing::AssertionFailure()
           << "header_marker is " << document.value("header_marker", nlohmann::json()).dump();
  }
  const nlohmann::json& entries = document.at("entries");
  if (entries.size() != 60U)
    return ::testing::AssertionFailure() << entries.size() << " entries, not 60";
  for (int entry = 1; entry <= 60; ++entry) {
    Fields fields;
    if (auto result = json_fields(entries.at(static_cast<std::size_t>(entry - 1)), fields);
        !result) {
      return result << " in entry " << entry;
    }
    std::vector<std::string> names;
    for (const auto& [name, value] : fields) names.push_back(name);
    if (auto result = has_columns(names, entry_column_names()); !result) {
      return result << " in entry " << entry;
    }
    if (auto result = entry_matches(fields, file, entry); !result) return result;
  }
  return ::testing::AssertionSuccess();
}

TEST(Exports, JsonReadsBackFieldByFieldAsTheRecordsHoldThem) {
  for (const Fixture& fixture : fixtures()) {
    EXPECT_TRUE(json_reads_back(fixture.bytes)) << fixture.name;
  }
}

TEST(Exports, AMissingOrShortFileIsNoFileButZerosAreRecords) {
  // Records beyond the end of a short file are zeros: each a text of U+2400, not blanks.
  const nlohmann::json document =
      nlohmann::json::parse(export_of(short_directory(), ActionKind::ExportJson));
  const nlohmann::json& last = document.at("entries").at(59);
  EXPECT_EQ(last.at("name").get<std::string>(), [] {
    std::string text;
    for (int i = 0; i < 24; ++i) text += "\u2400";
    return text;
  }());
  // An entry is blank when its name starts with five hyphens. A record of zeros does not, so it
  // counts as an entry.
  EXPECT_EQ(last.at("blank").get<bool>(), false);
}

// ---------------------------------------------------------------------------------------------
// Failure endings

struct Ending {
  std::string_view name;
  Action action;
  void (*set_up)(ActionRig&);
  int status;
  // The whole line; one that begins with "..." only ends so (its cause is the failure's own).
  std::string_view line;
  bool file_unchanged;
};

void missing(ActionRig& rig) {
  rig.disk.contents.reset();
}
void uninitialised(ActionRig& rig) {
  rig.disk.contents = std::string(8192, '\0');
}
// Another instance writing back for longer than anyone waits: in the way of readers and writers.
void in_use(ActionRig& rig) {
  rig.disk.other_lock = directory::LockLevel::Exclusive;
}
// Another instance at its grid: a writer's intent, beside which readers read.
void writer_at_grid(ActionRig& rig) {
  rig.disk.other_lock = directory::LockLevel::Intent;
}
// Another instance reading all the time a write-back waits for it.
void reader_stays(ActionRig& rig) {
  rig.disk.other_lock = directory::LockLevel::Shared;
  rig.disk.other_pid = 4242;
}
// The read of records 5-64, after record 1's.
void read_fault(ActionRig& rig) {
  rig.disk.fail_at(DiskStep::Read, 2, trap::FailureCode::DiskMediaError, "KORVENT.DIR: I/O error");
}
void write_fault(ActionRig& rig) {
  rig.disk.fail_at(DiskStep::Write, 1, trap::FailureCode::DiskFull,
                   "KORVENT.DIR: No space left on device");
}
void write_protected(ActionRig& rig) {
  rig.disk.write_protected = true;
}
void moved_away(ActionRig& rig) {
  rig.disk.replaced = true;
}
void out_of_paper(ActionRig& rig) {
  rig.printer.fail_from = 300;
  rig.printer.status = console::printer_status::kIoError | console::printer_status::kOutOfPaper;
}
void no_printer(ActionRig& rig) {
  rig.printer.has_port = false;
}
void output_full(ActionRig& rig) {
  rig.written = {shell::OutputWritten::Result::Failed, "No space left on device"};
}
void reader_gone(ActionRig& rig) {
  rig.written = {shell::OutputWritten::Result::ReaderGone, {}};
}

const Action kList{ActionKind::List, {}};
const Action kPrint{ActionKind::Print, {}};
const Action kSort{ActionKind::Sort, {}};
const Action kSwap{ActionKind::Swap, {{1, 2}}};
const Action kCsv{ActionKind::ExportCsv, {}};
const Action kJson{ActionKind::ExportJson, {}};

// Each line says the cause first, as the failure gives it, then what did not get done and what
// the file holds; the same cause reads the same in every action, and no screen label is in it.
TEST(ActionEndings, EachFailureIsAStatusAndOneLineWithTheCauseFirst) {
  constexpr std::string_view kAsItWas = "; KORVENT.DIR is as it was";
  const std::string no_file = "KORVENT.DIR: No such file or directory; ";
  const std::string uninitialised_cause =
      "KORVENT.DIR: not initialized (its first record lacks the marker \"INITIALIII\"); ";
  const std::string listing_not_started = "...; the listing did not start" + std::string(kAsItWas);
  const std::string export_not_started = "...; the export did not start" + std::string(kAsItWas);
  const std::string printing_not_started = "...; printing did not start" + std::string(kAsItWas);
  const std::string sort_not_started = "...; the sort did not start" + std::string(kAsItWas);
  const std::string move_not_started = "...; the move did not start" + std::string(kAsItWas);
  const std::string lines[] = {
      no_file + "the listing did not start; none is left behind",
      no_file + "printing did not start; none is left behind",
      no_file + "the export did not start; none is left behind",
      no_file + "the sort did not start; none is left behind",
      no_file + "the move did not start; none is left behind",
      uninitialised_cause + "the sort did not start" + std::string(kAsItWas),
      uninitialised_cause + "the move did not start" + std::string(kAsItWas),
      "KORVENT.DIR: Permission denied; the sort did not start" + std::string(kAsItWas),
      "KORVENT.DIR: Permission denied; the move did not start" + std::string(kAsItWas),
      "KORVENT.DIR: I/O error; the listing stopped" + std::string(kAsItWas),
      "KORVENT.DIR: I/O error; the export stopped" + std::string(kAsItWas),
      "KORVENT.DIR: No space left on device; saving the sort failed" + std::string(kAsItWas),
      "KORVENT.DIR: No space left on device; saving the move failed" + std::string(kAsItWas),
      "...; saving the sort failed; nothing was written over it",
      std::string("...; saving the move failed; nothing was written over it; ") +
          "entries 1 and 2 were not exchanged",
      "/dev/lp9: out of paper; printing stopped after 4 lines" + std::string(kAsItWas),
      "KORVENT.DIR: in use by another korvent-reorg, process 4242; saving the sort failed" +
          std::string(kAsItWas),
      "KORVENT.DIR: in use by another korvent-reorg, process 4242; saving the move failed" +
          std::string(kAsItWas) + "; entries 1 and 2 were not exchanged",
      "/dev/lp9: no printer; nothing was printed" + std::string(kAsItWas),
      "standard output: No space left on device; the listing was not written in full" +
          std::string(kAsItWas),
      "standard output: No space left on device; the export was not written in full" +
          std::string(kAsItWas),
  };
  const Ending endings[] = {
      // A missing file is not made by any action.
      {"ListOfMissingFile", kList, missing, 1, lines[0], true},
      {"PrintOfMissingFile", kPrint, missing, 1, lines[1], true},
      {"CsvOfMissingFile", kCsv, missing, 1, lines[2], true},
      {"JsonOfMissingFile", kJson, missing, 1, lines[2], true},
      {"SortOfMissingFile", kSort, missing, 1, lines[3], true},
      {"SwapOfMissingFile", kSwap, missing, 1, lines[4], true},
      // A file without the marker.
      {"SortUninitialised", kSort, uninitialised, 1, lines[5], true},
      {"SwapUninitialised", kSwap, uninitialised, 1, lines[6], true},
      // A file that may not be written: the cause, not the screen's "not found".
      {"SortWriteProtected", kSort, write_protected, 1, lines[7], true},
      {"SwapWriteProtected", kSwap, write_protected, 1, lines[8], true},
      // Another instance holds the lock.
      {"ListInUse", kList, in_use, 1, listing_not_started, true},
      {"CsvInUse", kCsv, in_use, 1, export_not_started, true},
      {"PrintInUse", kPrint, in_use, 1, printing_not_started, true},
      {"SortInUse", kSort, in_use, 1, sort_not_started, true},
      {"SwapInUse", kSwap, in_use, 1, move_not_started, true},
      // Readers read beside another instance's grid; a write-back beside a reader that stays
      // writes nothing, and names the exchanges not made.
      {"ListBesideAWriter", kList, writer_at_grid, 0, "", true},
      {"JsonBesideAWriter", kJson, writer_at_grid, 0, "", true},
      {"SortBesideAReaderThatStays", kSort, reader_stays, 1, lines[16], true},
      {"SwapBesideAReaderThatStays", kSwap, reader_stays, 1, lines[17], true},
      // Disk faults.
      {"ListReadFault", kList, read_fault, 1, lines[9], true},
      {"JsonReadFault", kJson, read_fault, 1, lines[10], true},
      {"SortWriteFault", kSort, write_fault, 1, lines[11], true},
      {"SwapWriteFault", kSwap, write_fault, 1, lines[12], true},
      {"SortMovedAway", kSort, moved_away, 1, lines[13], true},
      {"SwapMovedAway", kSwap, moved_away, 1, lines[14], true},
      // The printer.
      {"PrintOutOfPaper", kPrint, out_of_paper, 1, lines[15], true},
      {"PrintWithoutPrinter", kPrint, no_printer, 1, lines[18], true},
      // Standard output.
      {"ListIntoAFullDisk", kList, output_full, 1, lines[19], true},
      {"CsvIntoAFullDisk", kCsv, output_full, 1, lines[20], true},
      {"ListToAReaderGone", kList, reader_gone, 0, "", true},
      {"JsonToAReaderGone", kJson, reader_gone, 0, "", true},
  };
  for (const Ending& ending : endings) {
    ActionRig rig;
    rig.disk.contents = mixed_directory();
    ending.set_up(rig);
    const std::optional<std::string> before = rig.disk.contents;
    const shell::Outcome outcome = rig.run(ending.action);
    EXPECT_EQ(outcome.status, ending.status) << ending.name << ": " << outcome.error_line;
    if (ending.line.starts_with("...")) {
      EXPECT_TRUE(outcome.error_line.starts_with("KORVENT.DIR") &&
                  outcome.error_line.ends_with(ending.line.substr(3)))
          << ending.name << ": " << outcome.error_line;
    } else {
      EXPECT_EQ(outcome.error_line, ending.line) << ending.name;
    }
    EXPECT_EQ(outcome.error_line.find(" in line "), std::string::npos) << ending.name;
    EXPECT_EQ(outcome.error_line.find('\n'), std::string::npos) << ending.name;
    if (ending.file_unchanged) {
      EXPECT_TRUE(same_directory(rig.disk.contents, before)) << ending.name;
    }
    EXPECT_EQ(rig.disk.open_files, 0) << ending.name;
  }
}

// Another program saves an entry while --swap has the directory loaded (here: as the write-back
// begins). An entry the swaps do not move: both are kept. One they move: nothing is written, and
// the line names the swaps.
TEST(ActionSwap, AnotherProgramsChangeIsKeptBesideTheSwapsUnlessTheyMoveIt) {
  for (const int changed : {9, 2}) {
    SCOPED_TRACE("entry " + std::to_string(changed));
    ActionRig rig;
    rig.disk.contents = mixed_directory();
    std::string theirs = *rig.disk.contents;
    const std::size_t at = static_cast<std::size_t>(changed + 3) * 128;
    theirs.replace(at, 10, "NEW NUMBER");
    rig.disk.before_step = [&](DiskStep step) {
      if (step == DiskStep::StillNamed) rig.disk.contents = theirs;
    };
    const shell::Outcome outcome = rig.run({ActionKind::Swap, {{1, 2}, {3, 60}}});
    if (changed == 2) {
      EXPECT_EQ(outcome.status, 1);
      EXPECT_TRUE(outcome.error_line.ends_with(
          "; saving the move failed; nothing was written over it; entries 1 and 2, 3 and 60 were "
          "not exchanged"))
          << outcome.error_line;
      EXPECT_TRUE(same_directory(rig.disk.contents, theirs));
      continue;
    }
    EXPECT_EQ(outcome.status, 0) << outcome.error_line;
    const std::string& after = *rig.disk.contents;
    EXPECT_EQ(after.substr(at, 10), "NEW NUMBER");
    const auto image = [](const std::string& file, int entry) {
      return file.substr(static_cast<std::size_t>(entry + 3) * 128, 24);
    };
    EXPECT_EQ(image(after, 1), image(theirs, 2));
    EXPECT_EQ(image(after, 2), image(theirs, 1));
    EXPECT_EQ(image(after, 60), image(theirs, 3));
  }
}

}  // namespace
