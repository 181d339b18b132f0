// make-sample-directory PATH: writes an initialised sample directory file (header, the three
// command records, sixty entries of named and blank entries in no particular order) for trying
// the program out and for the tests. It never overwrites an existing file; --help tells its use.
#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "directory/record.h"

namespace {

using directory::BlankTemplate;
using directory::Record;
namespace field = directory::field;

struct SampleEntry {
  std::string_view name;
  std::string_view phone;
  std::string_view baud;
  std::string_view line_settings;
  std::int16_t strip = 0;
  std::string_view pace_characters = "";
  std::int16_t pace = 0;
  std::string_view field26 = "//////////////////////////";
};

// Names in code page 437: 0x82 e acute, 0x81 u umlaut, 0x94 o umlaut, 0x84 a umlaut.
const std::vector<SampleEntry>& sample_entries() {
  static const std::vector<SampleEntry> entries = {
      {"Zebra Systems BBS", "1-800-555-0199", "2400", "N81NN"},
      {"Caf\x82 Modem Club", "(212) 555-0143", "1200", "N81NN"},
      {"M\x81nchen Mailbox", "011-49-89-555-0100", "2400", "E71NN", 1},
      {"K\x94ln Datenbank", "011-49-221-555-0112", "1200", "E71YN"},
      {"B\x84"
       "ckerei Online",
       "011-49-30-555-0177", " 300", "N81NN", 0, "^Q", 5},
      {"Amateur Radio Net", "555-0123", "1200", "N81NN"},
      {"apple users group", "555-0160", "2400", "N81NY"},
      {"Library Catalogue", "9,555-0111", " 300", "E71NN", 1, "\r", 2},
      {"Weather Line", "555-0101", "1200", "N81YN"},
      {"Stock Quotes", "1-212-555-0150", "9600", "N81NN"},
      {"1st Street Board", "555-0188", "2400", "N82NN"},
      {"Chess by Modem", "555-0134", "1200", "O71NN"},
      {"University VAX", "555-0199,,,ATDT 4412", "2400", "E71YY", 1},
      {"Night Owl BBS", "555-0156", " 300", "N81NN", 0, ">", 10},
      {"Frank's Garage", "555-0172", "1200", "N81NN"},
      {"Gem\x81se Markt", "555-0119", "2400", "N81NN"},
      {"\x8Erger Support", "555-0141", "1200", "E71NN"},  // 0x8E A umlaut
      {"Downtown Office", "555-0100 ext 12", "2400", "N81NN", 0, "", 0,
       "LOGIN=OFFICE PASSWORD=NONE"},
      {"Home", "555-0002", "9600", "N81NN"},
      {"Games Galore", "1-900-555-0190", "1200", "N81NN"},
      {"Fido Hub 1:123/45", "555-0145", "2400", "N81NN", 1, "^S", 3},
      {"Ocean View Lines", "555-0166", "1200", "N81NN"},
      {"Photo Exchange", "555-0181", "4800", "N81NN"},
      {"Re\x82sum\x82 Service", "555-0137", " 300", "E71NN"},
      {"Quiet Room", "555-0128", "1200", "N81NN"},
      {"An entry with a name longer than the field", "555-0999", "1200", "N81NN"},
  };
  return entries;
}

// Where each named entry goes: entry numbers 1-60, in no particular order; the rest are
// blank entries.
constexpr std::array<int, 26> kPlaces = {3,  1,  17, 22, 8, 40, 11, 5,  59, 30, 27, 14, 2,
                                         45, 33, 19, 52, 7, 60, 24, 36, 9,  48, 13, 28, 55};

Record header_record() {
  Record record{};
  directory::assign_text(record, field::kImage, "");
  directory::assign_text(record, field::kName, "INITIALIII");
  directory::assign_int(record, field::kPhoneLength, 0);
  directory::assign_int(record, field::kStrip, 0);
  directory::assign_int(record, field::kPace, 0);
  return record;
}

// Records 2-4: a command text right-justified in the phone field, its length beside it.
Record command_record(std::string_view command) {
  Record record = header_record();
  directory::assign_text(record, field::kName, "");
  directory::assign_text(record, field::kPhone, command);
  directory::assign_int(record, field::kPhoneLength, static_cast<std::int16_t>(command.size()));
  return record;
}

Record entry_record(const SampleEntry& entry) {
  Record record{};
  directory::assign_text(record, field::kName, entry.name);
  directory::assign_text(record, field::kPhone, entry.phone);
  directory::assign_int(record, field::kPhoneLength, static_cast<std::int16_t>(entry.phone.size()));
  directory::assign_text(record, field::kBaud, entry.baud);
  directory::assign_text(record, field::kLineSettings, entry.line_settings);
  directory::assign_int(record, field::kStrip, entry.strip);
  directory::assign_text(record, field::kField26, entry.field26);
  directory::assign_text(record, field::kPaceCharacters, entry.pace_characters);
  directory::assign_int(record, field::kPace, entry.pace);
  return record;
}

Record blank_record(int entry_number) {
  Record record{};
  // Both templates, as a directory that has seen both the move and the sort would hold.
  directory::apply_blank_template(
      record, entry_number % 3 == 0 ? BlankTemplate::Baud300 : BlankTemplate::Baud1200);
  return record;
}

std::vector<Record> sample_directory() {
  std::vector<Record> records = {header_record(), command_record("ATDT"), command_record(""),
                                 command_record("")};
  std::array<const SampleEntry*, directory::kEntryCount> placed{};
  for (std::size_t i = 0; i < kPlaces.size(); ++i) placed[kPlaces[i] - 1] = &sample_entries()[i];
  for (int n = 1; n <= directory::kEntryCount; ++n) {
    const SampleEntry* entry = placed[n - 1];
    records.push_back(entry != nullptr ? entry_record(*entry) : blank_record(n));
  }
  return records;
}

// "x": fails when the file exists, so nobody's directory is ever overwritten.
bool write_new_file(const std::filesystem::path& path, const std::vector<Record>& records) {
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (file == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  bool written = true;
  for (const Record& record : records)
    written = written && std::fwrite(record.data(), 1, record.size(), file) == record.size();
  written = std::fclose(file) == 0 && written;
  if (!written) std::cerr << path.string() << ": could not be written completely\n";
  return written;
}

constexpr std::string_view kUsage =
    "Usage: make-sample-directory PATH\n"
    "Writes a sample dialing directory at PATH (an initialised KORVENT.DIR with\n"
    "commands, named and blank entries in no particular order), making its folders.\n"
    "An existing file is never overwritten. A PATH that begins with '-' comes after\n"
    "'--' or as ./-NAME.\n"
    "\n"
    "  -h, --help  show this text and exit\n";

// The one PATH of the command line, or the status to end with: 0 after the usage, 2 for a
// command line that names no single path or an option this tool does not have.
std::variant<std::filesystem::path, int> path_argument(int argc, char** argv) {
  std::vector<std::string_view> paths;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (!options_end && (word == "--help" || word == "-h")) {
      std::cout << kUsage << std::flush;
      return std::cout ? 0 : 1;
    }
    if (!options_end && word == "--") {
      options_end = true;
    } else if (!options_end && word.size() > 1 && word.front() == '-') {
      std::cerr << "make-sample-directory: unknown option '" << word << "'\n" << kUsage;
      return 2;
    } else {
      paths.push_back(word);
    }
  }
  if (paths.size() != 1) {
    std::cerr << kUsage;
    return 2;
  }
  return std::filesystem::path(paths.front());
}

}  // namespace

int main(int argc, char** argv) {
  const std::variant<std::filesystem::path, int> argument = path_argument(argc, argv);
  if (const int* status = std::get_if<int>(&argument)) return *status;
  const std::filesystem::path& path = std::get<std::filesystem::path>(argument);
  std::error_code error;
  if (std::filesystem::exists(path, error) || std::filesystem::is_symlink(path, error)) {
    std::cerr << path.string() << ": exists already; not overwritten\n";
    return 1;
  }
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  return write_new_file(path, sample_directory()) ? 0 : 1;
}
