// Code page 437 bytes to UTF-8 text, control codes as a line printer treats them.
#include "printing/spool_text.h"

#include <cstdint>

#include "console/control_codes.h"
#include "console/cp437.h"

namespace platform {

namespace {

constexpr std::uint8_t kFirstPrintable = 32;

bool moves_the_print_position(std::uint8_t byte) {
  using namespace console::code;
  return byte == kBackspace || byte == kTab || byte == kLineFeed || byte == kFormFeed ||
         byte == kCarriageReturn;
}

void append_utf8(std::string& text, char32_t code_point) {
  const auto unit = [&text](std::uint32_t value) { text.push_back(static_cast<char>(value)); };
  const auto value = static_cast<std::uint32_t>(code_point);
  if (value < 0x80) {
    unit(value);
  } else if (value < 0x800) {
    unit(0xC0 | (value >> 6));
    unit(0x80 | (value & 0x3F));
  } else {  // code page 437 reaches no further than the Basic Multilingual Plane
    unit(0xE0 | (value >> 12));
    unit(0x80 | ((value >> 6) & 0x3F));
    unit(0x80 | (value & 0x3F));
  }
}

}  // namespace

std::string listing_as_text(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < kFirstPrintable || byte == console::code::kDelete) {
      if (moves_the_print_position(byte)) text.push_back(c);
      continue;
    }
    append_utf8(text, cp437_to_unicode(byte));
  }
  return text;
}

}  // namespace platform
