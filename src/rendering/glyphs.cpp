// Each byte's picture where the locale can show it, its ASCII stand-in where it cannot.
#include "rendering/glyphs.h"

#include <langinfo.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <utility>

#include "codepage/cp437.h"

namespace platform {
namespace {

// The character in the locale's multibyte form; empty when the locale cannot write it. A UTF-8
// locale, the usual one, is written without asking the C library each time.
std::string multibyte(wchar_t character, bool utf8_locale) {
  if (utf8_locale) {
    std::string text;
    console::append_utf8(text, static_cast<char32_t>(character));
    return text;
  }
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  const std::size_t length = wcrtomb(bytes, character, &state);
  if (length == static_cast<std::size_t>(-1)) return {};
  return {bytes, length};
}

bool shows_in_one_cell(wchar_t character, bool utf8_locale) {
  return wcwidth(character) == 1 && (utf8_locale || !multibyte(character, false).empty());
}

}  // namespace

Glyph locale_glyph(std::uint8_t byte) {
  const bool utf8_locale = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const auto picture = static_cast<wchar_t>(console::cp437_to_unicode(byte));
  const wchar_t shown = shows_in_one_cell(picture, utf8_locale)
                            ? picture
                            : static_cast<wchar_t>(console::cp437_to_ascii(byte));
  std::string text = multibyte(shown, utf8_locale);
  return {shown, text.empty() ? std::string(1, '?') : std::move(text)};
}

}  // namespace platform
