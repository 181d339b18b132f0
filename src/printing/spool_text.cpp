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
