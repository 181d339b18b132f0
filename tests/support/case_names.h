// Names for the cases of parameterised tests, made of letters, digits and underscores as
// GoogleTest wants them, so that a case is named by what it is and a run can aim at it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace testing_support {

// "upper case before lower case" -> "UpperCaseBeforeLowerCase": words are whatever lies between
// characters that are neither letters nor digits.
inline std::string camel_case(std::string_view words) {
  std::string name;
  bool word_starts = true;
  for (const char c : words) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) == 0) {
      word_starts = true;
      continue;
    }
    name.push_back(word_starts ? static_cast<char>(std::toupper(byte)) : c);
    word_starts = false;
  }
  return name;
}

// A typed text spelt out, every character kept: "-2.5" -> "Minus2Dot5", " 3\r" -> "_3Enter",
// "" -> "Empty".
inline std::string spelt_out(std::string_view text) {
  if (text.empty()) return "Empty";
  std::string name;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 && byte < 0x80) {
      name.push_back(c);
      continue;
    }
    switch (c) {
      case ' ':
        name += "_";
        break;
      case '\t':
        name += "Tab";
        break;
      case '\r':
        name += "Enter";
        break;
      case '-':
        name += "Minus";
        break;
      case '+':
        name += "Plus";
        break;
      case '.':
        name += "Dot";
        break;
      case ',':
        name += "Comma";
        break;
      case '"':
        name += "Quote";
        break;
      case '&':
        name += "Amp";
        break;
      case '%':
        name += "Percent";
        break;
      case '!':
        name += "Bang";
        break;
      case '#':
        name += "Hash";
        break;
      case '$':
        name += "Dollar";
        break;
      default: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "X%02X", static_cast<unsigned>(byte));
        name += hex;
      }
    }
  }
  return name;
}

// The name generator of a case type whose member `Words` says what the case is, in words.
template <auto Words>
struct NamedBy {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return camel_case(info.param.*Words);
  }
};

// The name generator of a case type whose member `Typed` is the text the case types, spelt out.
template <auto Typed>
struct SpeltOutBy {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return spelt_out(info.param.*Typed);
  }
};

}  // namespace testing_support
