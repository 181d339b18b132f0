// Code page 437 bytes as UTF-8 text for standard output: the text fields of the directory (and
// the listing's lines) by a mapping that gives back every byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// The mapping of text fields, one code point per byte, different for each of the 256 bytes so
// that the text gives back every byte: the byte's picture on the screen, except 0, whose
// picture is a blank like 32's; 0 is U+2400 SYMBOL FOR NULL. So 32-126 are themselves, 1-31
// and 127 their pictures (U+263A for 1 ... U+2302 for 127), 128-255 the letters and pieces of
// the code page (U+00C7 for 128 ... U+00A0 for 255).
char32_t field_code_point(std::uint8_t byte) noexcept;
// The byte a code point of that mapping stands for; nothing for a code point outside it.
std::optional<std::uint8_t> field_byte(char32_t code_point) noexcept;

// A text field's bytes as UTF-8 by field_code_point, and back: nothing when the text is not
// well-formed UTF-8 or holds a character outside the mapping.
std::string field_as_utf8(std::string_view bytes);
std::optional<std::string> field_from_utf8(std::string_view utf8);

}  // namespace console
