// Whole directory files compared for a test: a difference is told by where it is (the byte's
// offset, its record and field, spelt out from the record layout here, not from the code under
// test) and the two values of that field, not as two escaped copies of 8192 bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

namespace directory_layout {

inline constexpr std::size_t kRecordBytes = 128;
inline constexpr std::size_t kRecords = 64;

struct Field {
  std::size_t offset;
  std::size_t size;
  std::string_view name;
};

// The record's fields, offset order; every byte of a record is in one.
inline constexpr Field kFields[] = {
    {0, 24, "name field"},
    {24, 36, "phone field"},
    {60, 2, "phone-length field"},
    {62, 4, "baud field"},
    {66, 1, "parity"},
    {67, 1, "data bits"},
    {68, 1, "stop bits"},
    {69, 1, "echo flag"},
    {70, 1, "Mesg flag"},
    {71, 2, "strip field"},
    {73, 26, "26-character field"},
    {99, 3, "pace characters"},
    {102, 2, "pace field"},
    {104, 24, "trailing bytes"},
};

inline const Field& field_at(std::size_t in_record) {
  return *std::find_if(std::begin(kFields), std::end(kFields),
                       [&](const Field& field) { return in_record < field.offset + field.size; });
}

// "record 17 (entry 13)", "record 1 (the header)", "record 3 (reserved)".
inline std::string record_name(std::size_t record) {
  std::string name = "record " + std::to_string(record);
  if (record == 1) return name + " (the header)";
  if (record <= 4) return name + " (reserved)";
  return name + " (entry " + std::to_string(record - 4) + ")";
}

// Bytes as a C string literal would show them: printable ASCII as it is, the rest as \xNN.
inline std::string quoted(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
      text += escaped;
    }
  }
  return text + "\"";
}

// Where the byte at `offset` is, and the bytes of that field in each file (cut at a file's end).
inline std::string where(std::size_t offset, std::string_view actual, std::string_view expected) {
  const std::size_t record = offset / kRecordBytes + 1;
  if (record > kRecords) {
    return "byte " + std::to_string(offset) + ", " +
           std::to_string(offset - kRecords * kRecordBytes) +
           " bytes after record 64: " + quoted(actual.substr(offset, 16)) + ", expected " +
           quoted(expected.substr(offset, 16));
  }
  const std::size_t in_record = offset % kRecordBytes;
  const Field& field = field_at(in_record);
  const std::size_t begin = offset - in_record + field.offset;
  const auto value = [&](std::string_view file) {
    return begin < file.size() ? quoted(file.substr(begin, field.size)) : std::string("(none)");
  };
  return "byte " + std::to_string(offset) + ": " + record_name(record) + ", " +
         std::string(field.name) + " (record bytes " + std::to_string(field.offset) + "-" +
         std::to_string(field.offset + field.size - 1) + "), its byte " +
         std::to_string(in_record - field.offset) + "\n    is       " + value(actual) +
         "\n    expected " + value(expected);
}

}  // namespace directory_layout

// The two files are byte for byte the same; else the first difference, where it is and what
// each file holds there, and which other records differ.
inline ::testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected) {
  using namespace directory_layout;
  if (actual == expected) return ::testing::AssertionSuccess();
  const std::size_t common = std::min(actual.size(), expected.size());
  const std::size_t first = static_cast<std::size_t>(
      std::mismatch(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(common),
                    expected.begin())
          .first -
      actual.begin());
  auto failure = ::testing::AssertionFailure();
  if (actual.size() != expected.size()) {
    failure << "the file is " << actual.size() << " bytes long, expected " << expected.size()
            << "\n";
  }
  failure << "first difference at " << where(first, actual, expected);
  std::string others;
  int other_count = 0;
  for (std::size_t offset = (first / kRecordBytes + 1) * kRecordBytes; offset < common;
       offset += kRecordBytes) {
    const std::size_t length = std::min(kRecordBytes, common - offset);
    if (actual.substr(offset, length) != expected.substr(offset, length)) {
      if (++other_count <= 8) others += " " + std::to_string(offset / kRecordBytes + 1);
    }
  }
  if (other_count > 0) {
    failure << "\n  " << other_count << " more record" << (other_count == 1 ? "" : "s")
            << " differ:" << others << (other_count > 8 ? " ..." : "");
  }
  return failure;
}

// A file as the tests hold it: its bytes, or none when there is no file.
inline std::optional<std::string_view> file_of(std::string_view bytes) {
  return bytes;
}
inline std::optional<std::string_view> file_of(const std::string& bytes) {
  return bytes;
}
inline std::optional<std::string_view> file_of(const char* bytes) {
  return bytes;
}
inline std::optional<std::string_view> file_of(const std::optional<std::string>& file) {
  if (!file) return std::nullopt;
  return *file;
}

// The two directory files (bytes, or an optional file that may not be there) are the same.
template <typename Actual, typename Expected>
::testing::AssertionResult same_directory(const Actual& actual, const Expected& expected) {
  const std::optional<std::string_view> is = file_of(actual);
  const std::optional<std::string_view> should = file_of(expected);
  if (is && should) return same_bytes(*is, *should);
  if (!is && !should) return ::testing::AssertionSuccess();
  if (!is) return ::testing::AssertionFailure() << "there is no file, expected one";
  return ::testing::AssertionFailure()
         << "there is a file of " << is->size() << " bytes, expected none";
}

}  // namespace testing_support
