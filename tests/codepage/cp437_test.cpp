// Code page 437 against Unicode: every byte has one picture, typed pictures come back as their
// bytes, and the ASCII stand-ins are printable.
#include "codepage/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>
#include <string_view>

namespace console {
namespace {

struct Picture {
  std::uint8_t byte;
  char32_t code_point;
};

TEST(Cp437, KnownPictures) {
  const Picture pictures[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'}, {0x1B, U'\u2190'},
      {0x1F, U'\u25BC'}, {'A', U'A'},       {0x7F, U'\u2302'}, {0x82, U'\u00E9'}, {0xC9, U'\u2554'},
      {0xCD, U'\u2550'}, {0xBB, U'\u2557'}, {0xE1, U'\u00DF'}, {0xFF, U'\u00A0'},
  };
  for (const Picture& picture : pictures) {
    EXPECT_EQ(cp437_to_unicode(picture.byte), picture.code_point) << int{picture.byte};
  }
}

TEST(Cp437, EveryByteFromOneOnHasItsOwnPictureAndComesBackFromIt) {
  std::set<char32_t> seen;
  for (int byte = 1; byte < 256; ++byte) {
    const char32_t picture = cp437_to_unicode(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(seen.insert(picture).second) << "byte " << byte << " shares its picture";
    if (byte >= 32) {  // the pictures of control codes are typed as the pictures' own bytes
      EXPECT_EQ(unicode_to_cp437(picture), std::optional<std::uint8_t>(byte)) << byte;
    }
  }
  EXPECT_EQ(unicode_to_cp437(U'\u263A'), std::optional<std::uint8_t>(1));
  EXPECT_EQ(unicode_to_cp437(U'\u20AC'), std::nullopt);  // the euro sign is not in the code page
  EXPECT_EQ(unicode_to_cp437(U'\u00C0'), std::nullopt);
}

// The system's own conversion tables know code page 437 as IBM437; where they are installed the
// upper half must agree with them byte for byte.
TEST(Cp437, UpperHalfAgreesWithTheSystemConversion) {
  iconv_t conversion = iconv_open("UTF-32LE", "IBM437");
  if (conversion == reinterpret_cast<iconv_t>(-1)) {
    GTEST_SKIP() << "no IBM437 conversion";
  }
  for (int byte = 128; byte < 256; ++byte) {
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* in_pointer = &in;
    char* out_pointer = reinterpret_cast<char*>(out);
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    ASSERT_NE(iconv(conversion, &in_pointer, &in_left, &out_pointer, &out_left),
              static_cast<std::size_t>(-1));
    const char32_t expected = out[0] | (out[1] << 8) | (out[2] << 16);
    EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(byte)), expected) << byte;
  }
  iconv_close(conversion);
}

TEST(Cp437, AsciiStandInsArePrintableAndKeepAscii) {
  for (int byte = 0; byte < 256; ++byte) {
    const char stand_in = cp437_to_ascii(static_cast<std::uint8_t>(byte));
    EXPECT_GE(stand_in, ' ') << byte;
    EXPECT_LE(stand_in, '~') << byte;
    if (byte >= 32 && byte < 127) {
      EXPECT_EQ(stand_in, byte);
    }
  }
  EXPECT_EQ(cp437_to_ascii(0xC9), '+');  // a box corner
  EXPECT_EQ(cp437_to_ascii(0x82), 'e');  // e with acute
  EXPECT_EQ(cp437_to_ascii(0xCD), '=');  // double horizontal line
}

// The last code point of each length, and the first of the next.
TEST(Utf8, EncodesEachLengthAtItsEdges) {
  const struct {
    char32_t code_point;
    std::string_view bytes;
  } cases[] = {
      {U'A', "A"},
      {U'\u007F', "\x7F"},
      {U'\u0080', "\xC2\x80"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'\u2302', "\xE2\x8C\x82"},  // the picture of 127
      {U'\uFFFF', "\xEF\xBF\xBF"},
      {U'\U00010000', "\xF0\x90\x80\x80"},
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& one : cases) {
    std::string text = "<";
    append_utf8(text, one.code_point);
    EXPECT_EQ(text, "<" + std::string(one.bytes)) << static_cast<std::uint32_t>(one.code_point);
  }
}

}  // namespace
}  // namespace console
