// Code page 437 as UTF-8 on standard output: the listing's lines, and the text fields' mapping
// that gives back every one of the 256 bytes.
#include "codepage/cp437_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace console {
namespace {

std::string all_bytes() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
  return bytes;
}

TEST(FieldMapping, EveryByteHasACodePointOfItsOwnThatGivesItBack) {
  std::set<char32_t> seen;
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<std::uint8_t>(value);
    const char32_t code_point = field_code_point(byte);
    EXPECT_TRUE(seen.insert(code_point).second) << "byte " << value << " shares its code point";
    EXPECT_EQ(field_byte(code_point), std::optional<std::uint8_t>(byte)) << value;
  }
  const std::string bytes = all_bytes();
  EXPECT_EQ(field_from_utf8(field_as_utf8(bytes)), std::optional<std::string>(bytes));
}

TEST(FieldMapping, KnownCharacters) {
  EXPECT_EQ(field_as_utf8(std::string("A 9", 3)), "A 9");
  EXPECT_EQ(field_as_utf8(std::string(1, '\0')), "\u2400");  // not a blank, unlike the screen
  EXPECT_EQ(field_as_utf8("\x01\x0A\x7F"), "\u263A\u25D9\u2302");
  EXPECT_EQ(field_as_utf8("\x82\xC9\xE1\xFF"), "\u00E9\u2554\u00DF\u00A0");
}

TEST(FieldMapping, TextOutsideTheMappingGivesNoBytes) {
  const char* const refused[] = {
      "\x01",              // a control code as itself: written as its picture
      "\x7F",              // 127 likewise
      "\xC3",              // cut short
      "\xC3\x28",          // a lead without its continuation
      "\xC0\x80",          // overlong
      "\xED\xA0\x80",      // a surrogate
      "\xF0\x9F\x98\x80",  // beyond the plane of the code page
      "\u20AC",            // the euro sign is not in the code page
  };
  for (const char* text : refused) EXPECT_EQ(field_from_utf8(text), std::nullopt) << text;
  EXPECT_EQ(field_from_utf8(""), std::optional<std::string>(""));
}

}  // namespace
}  // namespace console
