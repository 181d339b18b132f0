// Code page 437 bytes to UTF-8 or ASCII text, control codes as a line printer treats them.
#include "spool/spool_text.h"

#include <cstdint>

#include "codepage/control_codes.h"
#include "codepage/cp437.h"

namespace platform {

namespace {

constexpr std::uint8_t kFirstPrintable = 32;

bool moves_the_print_position(std::uint8_t byte) {
  using namespace console::code;
  return byte == kBackspace || byte == kTab || byte == kLineFeed || byte == kFormFeed ||
         byte == kCarriageReturn;
}

// Every byte through `printable`, control codes kept or dropped as on a line printer.
template <typename Printable>
std::string as_printed(std::string_view bytes, Printable printable) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < kFirstPrintable || byte == console::code::kDelete) {
      if (moves_the_print_position(byte)) text.push_back(c);
      continue;
    }
    printable(text, byte);
  }
  return text;
}

}  // namespace

std::string listing_as_text(std::string_view bytes) {
  return as_printed(bytes, [](std::string& text, std::uint8_t byte) {
    console::append_utf8(text, console::cp437_to_unicode(byte));
  });
}

std::string listing_as_ascii(std::string_view bytes) {
  return as_printed(bytes, [](std::string& text, std::uint8_t byte) {
    text.push_back(console::cp437_to_ascii(byte));
  });
}

}  // namespace platform
