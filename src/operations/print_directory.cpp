// Print directory: the listing title, the heading and one line per entry on the printer, from
// the records read first (record 1, then records 5-64 in one read) and the file closed; nothing
// on the screen, nothing written to the file.
// The listing has no dialogue: the menu's choice and the command line's --print and --list run
// the same write_listing, each on its own printer stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "directory/record.h"
#include "operations/operations.h"
#include "operations/work.h"
#include "output/output.h"

namespace operations {
namespace {

constexpr std::size_t kPhoneShown = 14;

void write_title_and_heading(console::PrinterStream& printer) {
  console::write_text(printer, "===DIALING DIRECTORY===", true);
  console::write_text(printer, "   Name");
  console::write_text(printer, std::string(29, ' '));
  console::write_text(printer, "Phone #   Comm Param  Echo Mesg Strip Pace ", true);
}

// The phone text stands right-justified in its field, so its last characters are these.
std::string shown_phone(const directory::Record& record) {
  const std::string phone = directory::read_text(record, directory::field::kPhone);
  return phone.size() > kPhoneShown ? phone.substr(phone.size() - kPhoneShown) : phone;
}

// "-N-8-1": each setting after a dash, one text item apiece.
void write_line_settings(console::PrinterStream& printer, const directory::Record& record) {
  using namespace directory::field;
  for (const directory::TextField& setting : {kParity, kDataBits, kStopBits}) {
    console::write_text(printer, "-");
    console::write_text(printer, directory::read_text(record, setting));
  }
}

void write_strip(console::PrinterStream& printer, const directory::Record& record) {
  const std::int16_t strip = directory::read_int(record, directory::field::kStrip);
  if (strip == 0) {
    console::write_text(printer, " N ");
  } else {
    console::write_number(printer, strip);
  }
}

// The last piece of the line, and the only one that ends it.
void write_pace(console::PrinterStream& printer, const directory::Record& record) {
  if (directory::read_int(record, directory::field::kPace) == 0) {
    console::write_text(printer, "  N", true);
  } else {
    const std::string pace = directory::read_text(record, directory::field::kPaceCharacters);
    console::write_text(printer, "p=" + pace, true);
  }
}

void write_entry_line(console::PrinterStream& printer, int n, const directory::Record& record) {
  using namespace directory::field;
  console::write_template(printer, "##", {static_cast<std::int16_t>(n)});
  console::write_text(printer, "-");
  console::write_text(printer, directory::read_text(record, kName));
  console::write_text(printer, "  ");
  console::write_text(printer, shown_phone(record));
  console::write_text(printer, "   ");
  console::write_text(printer, directory::read_text(record, kBaud));
  write_line_settings(printer, record);
  console::write_text(printer, "    ");
  console::write_text(printer, directory::read_text(record, kEcho));
  console::write_text(printer, "    ");
  console::write_text(printer, directory::read_text(record, kMesg));
  console::write_text(printer, "   ");
  write_strip(printer, record);
  console::write_text(printer, "  ");
  write_pace(printer, record);
}

// Record 1, then records 5-64 in one read, as the move and the sort read them; then the file
// closed: nothing is held while the printer takes its time.
std::optional<DirectoryRecords> read_records(Work& work, directory::Access access) {
  work.trap.enter(trap::Label::Listing);
  work.directory.open(access);
  if (!work.directory.is_open()) return std::nullopt;
  DirectoryRecords records;
  work.directory.read_record(directory::kHeaderRecord);
  records.header = work.directory.buffer();
  const directory::EntryRecords& entries = work.directory.load_records();
  std::copy(entries.begin(), entries.end(), records.entries.begin());
  work.directory.close();
  return records;
}

}  // namespace

// The directory is read whole and closed before the first line is printed, so a printer that
// stalls, or a pager that is not read, keeps no lock and holds up no write-back.
bool write_listing(Work& work, console::PrinterStream& printer, directory::Access access) {
  const std::optional<DirectoryRecords> records = read_records(work, access);
  if (!records) return false;
  write_title_and_heading(printer);
  for (int n = 1; n <= directory::kEntryCount; ++n) {
    write_entry_line(printer, n, records->entries[static_cast<std::size_t>(n - 1)]);
  }
  printer.end_document();
  return true;
}

std::optional<DirectoryRecords> read_directory(Work& work) {
  return read_records(work, directory::Access::ReadIfPresent);
}

void print_directory(Context& context) {
  Work work = context.work();
  write_listing(work, context.console.printer(), directory::Access::ReadOnly);
}

}  // namespace operations
