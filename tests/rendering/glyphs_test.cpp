// The glyph table, looked up byte by byte as the bytes are first shown, against the whole table
// built at once in the same locale.
#include "rendering/glyphs.h"

#include <gtest/gtest.h>
#include <langinfo.h>

#include <array>
#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <string>

#include "codepage/cp437.h"

namespace platform {
namespace {

// Every byte at once, with the C library's own conversion in every locale.
std::array<Glyph, 256> whole_table() {
  std::array<Glyph, 256> table;
  for (int byte = 0; byte < 256; ++byte) {
    const auto code = static_cast<std::uint8_t>(byte);
    const auto picture = static_cast<wchar_t>(console::cp437_to_unicode(code));
    const auto in_locale = [](wchar_t character) {
      std::mbstate_t state{};
      char bytes[MB_LEN_MAX];
      const std::size_t length = std::wcrtomb(bytes, character, &state);
      return length == static_cast<std::size_t>(-1) ? std::string() : std::string(bytes, length);
    };
    const bool one_cell = wcwidth(picture) == 1 && !in_locale(picture).empty();
    table[code].wide = one_cell ? picture : static_cast<wchar_t>(console::cp437_to_ascii(code));
    table[code].text = in_locale(table[code].wide);
    if (table[code].text.empty()) table[code].text = "?";
  }
  return table;
}

class GlyphsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, GetParam()) == nullptr) {
      GTEST_SKIP() << "no locale " << GetParam();
    }
  }
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

  std::string saved_;
};

// Asked in an order of its own, the text of some bytes before their wide character, every byte's
// glyph is the whole table's.
TEST_P(GlyphsTest, EachByteLookedUpAloneIsTheWholeTablesGlyph) {
  const std::array<Glyph, 256> expected = whole_table();
  const Glyphs glyphs;
  for (int step = 0; step < 256; ++step) {
    const auto byte = static_cast<std::uint8_t>((step * 97 + 31) % 256);  // every byte once
    if (byte % 2 == 0) {
      EXPECT_EQ(glyphs.text(byte), expected[byte].text) << "byte " << int{byte};
      EXPECT_EQ(glyphs.wide(byte), expected[byte].wide) << "byte " << int{byte};
    } else {
      EXPECT_EQ(glyphs.wide(byte), expected[byte].wide) << "byte " << int{byte};
      EXPECT_EQ(glyphs.text(byte), expected[byte].text) << "byte " << int{byte};
    }
  }
  for (int byte = 0; byte < 256; ++byte) {  // and again, from what was looked up
    EXPECT_EQ(glyphs.wide(static_cast<std::uint8_t>(byte)), expected[byte].wide);
    EXPECT_EQ(glyphs.text(static_cast<std::uint8_t>(byte)), expected[byte].text);
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, GlyphsTest, ::testing::Values("C.UTF-8", "C"));

TEST(GlyphsInLocale, AUtf8LocaleShowsThePicturesAndThePlainLocaleTheirStandIns) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) {
    const Glyphs glyphs;
    EXPECT_EQ(glyphs.wide(0xDB), L'\u2588');
    EXPECT_EQ(glyphs.text(0xDB), "\xE2\x96\x88");  // the full block
    EXPECT_EQ(glyphs.text('A'), "A");
  }
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  const Glyphs glyphs;
  EXPECT_EQ(glyphs.wide(0xDB), L'#');
  EXPECT_EQ(glyphs.text(0xDB), "#");
  EXPECT_EQ(glyphs.text(' '), " ");
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace platform
