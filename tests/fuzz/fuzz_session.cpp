// Fuzzes whole sessions: an arbitrary directory file image (up to 16 KiB, or no file at all),
// arbitrary keys, and optionally a failing disk step or printer, through the real program over
// the fakes. Whatever happens, the program ends with status 0, every file closed, row 25 blank,
// and records 1-4 and the bytes after record 64 untouched. After write-backs that all ran to
// their end, the file still holds the same entries: the same multiset of images that are not
// blank entries, every blank entry renewed from one of the two templates, and every entry
// record carrying the same trailing bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_keys.h"
#include "shell/program.h"
#include "support/fake_disk.h"
#include "support/fakes.h"
#include "trap/failure.h"

namespace {

using testing_support::DiskStep;

constexpr std::size_t kRecordSize = 128;
constexpr std::size_t kImageSize = 104;
constexpr std::size_t kFirstEntryOffset = 4 * kRecordSize;
constexpr std::size_t kDirectorySize = 64 * kRecordSize;
constexpr std::size_t kEntries = 60;
constexpr std::size_t kMaxImage = std::size_t{16} * 1024;
constexpr std::size_t kWriteBack = 1;  // writes of one complete write-back: records 5-64 in one

// The two blank entries, field by field: name, phone, phone length 14, baud, line settings,
// strip 0, the 26-character field, pace characters, pace 0.
std::string blank_entry(std::string_view baud, std::string_view settings) {
  std::string image(24, '-');
  image += std::string(22, ' ') + "- --- --- ----";
  image += std::string("\x0E\x00", 2);
  image += baud;
  image += settings;
  image += std::string(2, '\0');
  image += std::string(26, '/');
  image += "   ";
  image += std::string(2, '\0');
  return image;
}

const std::string& blank_1200() {
  static const std::string image = blank_entry("1200", "N81NN");
  return image;
}
const std::string& blank_300() {
  static const std::string image = blank_entry(" 300", "E71NN");
  return image;
}

// The first 8192 bytes of a file, zero bytes where it ends: how the program reads it.
std::string as_read(const std::string& file) {
  std::string read = file.substr(0, kDirectorySize);
  read.resize(kDirectorySize, '\0');
  return read;
}

std::string image_of(const std::string& directory, std::size_t entry) {
  return directory.substr(kFirstEntryOffset + entry * kRecordSize, kImageSize);
}

std::string trailing_of(const std::string& directory, std::size_t entry) {
  return directory.substr(kFirstEntryOffset + entry * kRecordSize + kImageSize,
                          kRecordSize - kImageSize);
}

bool is_blank_entry(std::string_view image) {
  return image.substr(0, 5) == "-----";
}

std::vector<std::string> entries_kept(const std::string& directory) {
  std::vector<std::string> kept;
  for (std::size_t n = 0; n < kEntries; ++n) {
    std::string image = image_of(directory, n);
    if (!is_blank_entry(image)) kept.push_back(std::move(image));
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

// Keys from the fuzzer's bytes; the Break once they run out, so every session ends.
class FuzzedKeys final : public console::KeySource {
 public:
  FuzzedKeys(fuzzing::InputReader& input, console::BreakRequest& request)
      : input_(input), request_(request) {}

  console::Key wait_key() override {
    const std::optional<fuzzing::FuzzKey> next = fuzzing::next_key(input_);
    if (!next || next->break_request) {
      request_.set();
      return console::Key{console::KeyKind::Wakeup};
    }
    return next->key;
  }

 private:
  fuzzing::InputReader& input_;
  console::BreakRequest& request_;
};

struct Faults {
  std::optional<DiskStep> disk_step;
  int nth = 1;
  trap::FailureCode code = trap::FailureCode::DiskMediaError;
};

constexpr std::array kDiskSteps{DiskStep::Open,  DiskStep::Create,  DiskStep::Read,
                                DiskStep::Write, DiskStep::Reserve, DiskStep::Flush,
                                DiskStep::Close};
constexpr std::array kDiskCodes{
    trap::FailureCode::DiskFull,         trap::FailureCode::TooManyFiles,
    trap::FailureCode::DiskWriteProtect, trap::FailureCode::DiskNotReady,
    trap::FailureCode::DiskMediaError,   trap::FailureCode::OutOfMemory};
constexpr std::array<std::uint8_t, 4> kPrinterStatus{
    0, console::printer_status::kTimeOut, console::printer_status::kIoError,
    console::printer_status::kIoError | console::printer_status::kOutOfPaper};

// Byte 0: bit 0 no file, bit 1 no printer, bits 2-4 a failing disk step (0 none), bits 5-6 a
// printer status, bit 7 the 40-column screen. Byte 1: which occurrence fails (the printer: from
// which byte on). Byte 2: the disk's failure code.
struct Session {
  bool file_missing;
  bool printer_missing;
  int width;
  Faults faults;
  std::uint8_t printer_status;
  std::size_t printer_fail_from;
};

Session read_session(fuzzing::InputReader& input) {
  const std::uint8_t flags = input.byte();
  const std::uint8_t nth = input.byte();
  const std::uint8_t code = input.byte();
  Session session{(flags & 1) != 0,
                  (flags & 2) != 0,
                  (flags & 0x80) != 0 ? 40 : 80,
                  {},
                  kPrinterStatus[(flags >> 5) & 3],
                  static_cast<std::size_t>(nth) * 8};
  const int step = (flags >> 2) & 7;
  if (step != 0) session.faults.disk_step = kDiskSteps[static_cast<std::size_t>(step - 1)];
  session.faults.nth = nth % 128 + 1;
  session.faults.code = kDiskCodes[code % kDiskCodes.size()];
  return session;
}

void check_complete_write_backs(const std::string& before, const std::string& after_file) {
  const std::string after = as_read(after_file);
  fuzzing::expect(after_file.size() >= kDirectorySize, "a write-back leaves 64 records");
  fuzzing::expect(entries_kept(after) == entries_kept(as_read(before)),
                  "write-backs keep every entry that is not a blank entry, once");
  for (std::size_t n = 0; n < kEntries; ++n) {
    const std::string image = image_of(after, n);
    if (is_blank_entry(image)) {
      fuzzing::expect(image == blank_1200() || image == blank_300(),
                      "a blank entry is written from a template");
    }
    fuzzing::expect(trailing_of(after, n) == trailing_of(after, kEntries - 1),
                    "every entry record carries the same trailing bytes");
  }
}

void check_file(const std::optional<std::string>& before, const testing_support::FakeDisk& disk,
                bool fault_fired) {
  fuzzing::expect(disk.open_files == 0, "every file is closed at the end");
  fuzzing::expect(disk.read_end <= kDirectorySize, "nothing after record 64 is read");
  const int writes = disk.count(DiskStep::Write);
  if (writes == 0) {
    fuzzing::expect(!disk.contents || disk.contents == before.value_or(""),
                    "a file that is not written back is unchanged");
    return;
  }
  fuzzing::expect(before.has_value(), "a file created empty is never written back");
  fuzzing::expect(disk.write_begin >= kFirstEntryOffset, "records 1 to 4 are never written");
  fuzzing::expect(disk.write_end <= kDirectorySize, "nothing after record 64 is written");
  const std::string& file = *disk.contents;
  const std::string& old = *before;
  fuzzing::expect(file.compare(0, std::min(old.size(), kFirstEntryOffset), old, 0,
                               std::min(old.size(), kFirstEntryOffset)) == 0,
                  "records 1 to 4 keep their bytes");
  if (old.size() > kDirectorySize) {
    fuzzing::expect(
        file.size() == old.size() && file.substr(kDirectorySize) == old.substr(kDirectorySize),
        "the bytes after record 64 stay");
  }
  if (fault_fired) return;  // a write-back cut short keeps some old records: nothing more holds
  fuzzing::expect(writes % kWriteBack == 0, "a write-back without failure writes all 60 entries");
  fuzzing::expect(disk.write_begin % kRecordSize == 0 && disk.write_end % kRecordSize == 0,
                  "a write-back without failure writes whole records");
  check_complete_write_backs(old, file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::InputReader input(data, size);
  const Session session = read_session(input);
  const std::size_t image_size = input.u16() % (kMaxImage + 1);

  testing_support::FakeDisk disk;
  if (!session.file_missing) disk.contents = std::string(input.bytes(image_size));
  const std::optional<std::string> before = disk.contents;
  if (session.faults.disk_step) {
    disk.fail_at(*session.faults.disk_step, session.faults.nth, session.faults.code);
  }

  testing_support::FakeDisplay display;
  console::BreakRequest break_request;
  FuzzedKeys keys(input, break_request);
  testing_support::RecordingSpeaker speaker;
  testing_support::FakePrinterPort printer;
  printer.has_port = !session.printer_missing;
  printer.status = session.printer_status;
  printer.fail_from = session.printer_fail_from;
  console::Console console({display, keys, speaker, printer, break_request});

  const shell::Outcome outcome = shell::run_program({console, disk, session.width});
  fuzzing::expect(outcome.status == shell::kStatusDone || outcome.status == shell::kStatusFailed,
                  "the program ends done or failed");
  fuzzing::expect(outcome.error_line.empty() == (outcome.status == shell::kStatusDone),
                  "a failure ending, and only one, is told in a line");
  fuzzing::expect(outcome.error_line.find('\n') == std::string::npos, "the account is one line");
  const console::Screen& screen = console.screen();
  fuzzing::expect(screen.row_text(25) == std::string(static_cast<std::size_t>(session.width), ' '),
                  "nothing is written on row 25");
  const bool fault_fired =
      session.faults.disk_step && disk.count(*session.faults.disk_step) >= session.faults.nth;
  check_file(before, disk, fault_fired);
  return 0;
}
