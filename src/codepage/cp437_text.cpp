// Code page 437 bytes to UTF-8 fields, and fields back.
#include "codepage/cp437_text.h"

#include <cstddef>

#include "codepage/cp437.h"

namespace console {
namespace {

constexpr char32_t kSymbolForNull = U'\u2400';

// The code point of the UTF-8 sequence at `at`, which is moved past it; nothing for a sequence
// that is cut short, overlong, a surrogate or beyond the Basic Multilingual Plane (the mapping
// has no such character).
std::optional<char32_t> next_code_point(std::string_view utf8, std::size_t& at) {
  const auto unit = [&](std::size_t i) { return static_cast<std::uint8_t>(utf8[i]); };
  const std::uint8_t lead = unit(at);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    length = 1;
    value = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else {
    return std::nullopt;
  }
  if (utf8.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((unit(at + i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (unit(at + i) & 0x3F);
  }
  const bool overlong = (length == 2 && value < 0x80) || (length == 3 && value < 0x800);
  if (overlong || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  at += length;
  return value;
}

}  // namespace

char32_t field_code_point(std::uint8_t byte) noexcept {
  return byte == 0 ? kSymbolForNull : cp437_to_unicode(byte);
}

std::optional<std::uint8_t> field_byte(char32_t code_point) noexcept {
  if (code_point == kSymbolForNull) return 0;
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<std::uint8_t>(code_point);
  // The control codes are written as their pictures, never as themselves.
  if (code_point < 0x80) return std::nullopt;
  return unicode_to_cp437(code_point);
}

std::string field_as_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) append_utf8(text, field_code_point(static_cast<std::uint8_t>(c)));
  return text;
}

std::optional<std::string> field_from_utf8(std::string_view utf8) {
  std::string bytes;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::optional<char32_t> code_point = next_code_point(utf8, at);
    if (!code_point) return std::nullopt;
    const std::optional<std::uint8_t> byte = field_byte(*code_point);
    if (!byte) return std::nullopt;
    bytes.push_back(static_cast<char>(*byte));
  }
  return bytes;
}

}  // namespace console
