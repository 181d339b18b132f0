// Whole directory records for the end-to-end tests of the operations: entry images built field
// by field, the two blank-entry templates, a folder of the test's own, and the 128-byte record
// arithmetic (image, trailing bytes, zero-filled reads) that the expected files are made from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "directory_file.h"
#include "support/temp_folder.h"

namespace e2e {

inline constexpr std::size_t kImageBytes = 104;
inline constexpr std::size_t kTrailingBytes = kRecordBytes - kImageBytes;
inline constexpr std::size_t kDirectoryBytes = kRecords * kRecordBytes;

// The fields of one record image, in record order; texts are justified and cut to their widths
// by `image_of`.
struct EntryFields {
  std::string name;   // 24, left-justified
  std::string phone;  // 36, right-justified
  std::int16_t phone_length = 0;
  std::string baud;      // 4, right-justified
  std::string settings;  // 5: parity, data bits, stop bits, echo, Mesg
  std::int16_t strip = 0;
  std::string field26;     // 26, left-justified
  std::string pace_chars;  // 3, left-justified
  std::int16_t pace = 0;
};

inline std::string left_justified(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

inline std::string right_justified(const std::string& text, std::size_t width) {
  if (text.size() >= width) return text.substr(0, width);
  return std::string(width - text.size(), ' ') + text;
}

inline std::string little_endian(std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

inline std::int16_t read_little_endian(std::string_view bytes) {
  const auto low = static_cast<unsigned char>(bytes[0]);
  const auto high = static_cast<unsigned char>(bytes[1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

inline std::string image_of(const EntryFields& fields) {
  std::string image = left_justified(fields.name, 24) + right_justified(fields.phone, 36) +
                      little_endian(fields.phone_length) + right_justified(fields.baud, 4) +
                      left_justified(fields.settings, 5) + little_endian(fields.strip) +
                      left_justified(fields.field26, 26) + left_justified(fields.pace_chars, 3) +
                      little_endian(fields.pace);
  return image;
}

inline EntryFields blank_entry(std::string baud, std::string settings) {
  return {std::string(24, '-'),
          "- --- --- ----",
          14,
          std::move(baud),
          std::move(settings),
          0,
          std::string(26, '/'),
          "",
          0};
}
inline const std::string kBlank1200 = image_of(blank_entry("1200", "N81NN"));
inline const std::string kBlank300 = image_of(blank_entry("300", "E71NN"));

// Record r (1 to 64) as a read sees it: the file's bytes, zero-filled past its end.
inline std::string record_of(const std::string& file, int record) {
  std::string bytes(kRecordBytes, '\0');
  const std::size_t offset = static_cast<std::size_t>(record - 1) * kRecordBytes;
  if (offset < file.size()) bytes.replace(0, file.size() - offset, file, offset, kRecordBytes);
  bytes.resize(kRecordBytes, '\0');
  return bytes;
}

inline std::string entry_image(const std::string& file, int entry) {
  return record_of(file, entry + 4).substr(0, kImageBytes);
}

inline std::string trailing_of(const std::string& file, int record) {
  return record_of(file, record).substr(kImageBytes);
}

// Puts a whole record (image and trailing bytes) as entry n, growing the bytes when needed.
inline void put_entry(std::string& file, int entry, const std::string& image,
                      const std::string& trailing) {
  const std::size_t offset = entry_offset(entry);
  if (file.size() < offset + kRecordBytes) file.resize(offset + kRecordBytes, '\0');
  file.replace(offset, kRecordBytes, image + trailing);
}

// A folder of the test's own, for files whose paths the program must get on its command line.
class Workspace : public testing_support::TempFolder {
 public:
  Workspace() : TempFolder("korvent-ops") {}
  std::filesystem::path directory_file() const { return path() / "KORVENT.DIR"; }
};

}  // namespace e2e
