// Directory files for the operations' tests, built byte by byte from the record layout, so the
// expectations do not lean on the directory code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace operations_test {

inline constexpr std::size_t kRecord = 128;
inline constexpr std::size_t kImage = 104;
inline constexpr std::size_t kTrailing = kRecord - kImage;
inline constexpr std::size_t kFullSize = 64 * kRecord;

inline std::string left_justified(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

inline std::string right_justified(std::string_view text, std::size_t width) {
  std::string_view kept = text.substr(0, width);
  return std::string(width - kept.size(), ' ') + std::string(kept);
}

inline std::string int16_bytes(std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

// The fields of one entry; the defaults are an ordinary entry that is not blank.
struct EntryFields {
  std::string name;
  std::string phone = "555-0100";
  std::string baud = "2400";
  std::string settings = "N81NN";  // parity, data bits, stop bits, echo, Mesg
  std::int16_t strip = 0;
  std::string field26 = "abcdefghijklmnopqrstuvwxyz";
  std::string pace_characters = "   ";
  std::int16_t pace = 0;
};

// The 104-byte record image of the fields.
inline std::string image_of(const EntryFields& e) {
  std::string image = left_justified(e.name, 24) + right_justified(e.phone, 36) +
                      int16_bytes(static_cast<std::int16_t>(e.phone.size())) +
                      right_justified(e.baud, 4) + left_justified(e.settings, 5) +
                      int16_bytes(e.strip) + left_justified(e.field26, 26) +
                      left_justified(e.pace_characters, 3) + int16_bytes(e.pace);
  return image;
}

inline std::string named(std::string_view name) {
  return image_of({.name = std::string(name)});
}

// The blank entries the move (1200 baud) and the sort (300 baud) write.
inline std::string blank_1200() {
  return image_of({.name = std::string(24, '-'),
                   .phone = "- --- --- ----",
                   .baud = "1200",
                   .settings = "N81NN",
                   .field26 = std::string(26, '/')});
}
inline std::string blank_300() {
  return image_of({.name = std::string(24, '-'),
                   .phone = "- --- --- ----",
                   .baud = "300",
                   .settings = "E71NN",
                   .field26 = std::string(26, '/')});
}

inline std::size_t record_offset(int record) {
  return static_cast<std::size_t>(record - 1) * kRecord;
}
inline std::size_t entry_offset(int entry) {
  return record_offset(entry + 4);
}

// Trailing bytes that differ from record to record, high codes and zero bytes among them.
inline std::string trailing_of_record(int record) {
  std::string bytes(kTrailing, '\0');
  for (std::size_t i = 0; i < kTrailing; ++i) {
    bytes[i] = static_cast<char>((record * 7 + static_cast<int>(i) * 13) % 256);
  }
  return bytes;
}

inline void put_image(std::string& file, int entry, std::string_view image) {
  file.replace(entry_offset(entry), kImage, image);
}
inline std::string image_in(const std::string& file, int entry) {
  return file.substr(entry_offset(entry), kImage);
}
inline std::string trailing_in(const std::string& file, int record) {
  return file.substr(record_offset(record) + kImage, kTrailing);
}

// A complete directory: the marker in record 1, "ATDT" in record 2, the given images as entries
// 1, 2, ..., the other entries 1200-baud blank entries; every record its own trailing bytes.
inline std::string directory_with(const std::vector<std::string>& images) {
  std::string file;
  for (int record = 1; record <= 64; ++record) {
    std::string image(kImage, ' ');
    if (record == 1) {
      image = left_justified("INITIALIII header", kImage);
    }
    if (record == 2) {
      image = image_of({.name = "", .phone = "ATDT", .baud = ""});
    }
    if (record >= 5) {
      const auto index = static_cast<std::size_t>(record - 5);
      image = index < images.size() ? images[index] : blank_1200();
    }
    file += image + trailing_of_record(record);
  }
  return file;
}

inline std::string directory_of_names(const std::vector<std::string>& names) {
  std::vector<std::string> images;
  images.reserve(names.size());
  for (const std::string& name : names) {
    images.push_back(named(name));
  }
  return directory_with(images);
}

}  // namespace operations_test
