// The two readings of a typed answer: a whole number (16-bit, rounded) and a text.
//
// Both are small state machines over the typed characters. The number is scanned into its
// decimal digits and a decimal exponent and rounded exactly from those, never through floating
// point, so that long digit strings and huge exponents simply come out as Overflow.
#include "answers/answer_parser.h"

#include <algorithm>
#include <cstdint>

namespace console {
namespace {

bool is_blank(char ch) {
  return ch == ' ' || ch == '\t';
}
bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}
bool is_octal_digit(char ch) {
  return ch >= '0' && ch <= '7';
}
bool is_closing_mark(char ch) {
  return ch == '%' || ch == '!' || ch == '#';
}
bool is_exponent_mark(char ch) {
  return ch == 'E' || ch == 'e' || ch == 'D' || ch == 'd';
}

int hex_digit_value(char ch) {
  if (is_digit(ch)) return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Whole numbers

enum class NumberState {
  Start,           // nothing yet
  Signed,          // after "+" or "-"
  Integer,         // in the digits before the decimal point
  Fraction,        // after the decimal point
  ExponentMark,    // after E or D
  ExponentSign,    // after the exponent's sign
  ExponentDigits,  // in the exponent's digits
  Closed,          // after % ! or #: nothing may follow
  Ampersand,       // after "&": H, O or an octal digit
  Hex,             // after "&H"
  Octal,           // after "&O" or "&" and a digit
  Rejected,        // a character that belongs to no number
};

// Exponents beyond this cannot change the outcome (0 or Overflow), so they are clamped here
// rather than allowed to overflow.
constexpr std::int64_t kExponentLimit = 100000;
constexpr std::uint32_t kPatternLimit = 0xFFFF;

struct NumberScan {
  bool negative = false;
  std::string digits;               // every mantissa digit, in order
  std::int64_t integer_digits = 0;  // how many of them stand before the decimal point
  bool exponent_negative = false;
  std::int64_t exponent = 0;        // clamped to kExponentLimit
  bool pattern = false;             // an &H / &O / & form
  std::uint32_t pattern_value = 0;  // clamped just above kPatternLimit
};

void add_exponent_digit(NumberScan& scan, char ch) {
  scan.exponent = std::min(scan.exponent * 10 + (ch - '0'), kExponentLimit);
}

void add_pattern_digit(NumberScan& scan, int digit, std::uint32_t base) {
  scan.pattern_value =
      std::min(scan.pattern_value * base + static_cast<std::uint32_t>(digit), kPatternLimit + 1);
}

NumberState after_mantissa_digit(NumberScan& scan, char ch, NumberState state) {
  scan.digits.push_back(ch);
  if (state != NumberState::Fraction) ++scan.integer_digits;
  return state == NumberState::Fraction ? NumberState::Fraction : NumberState::Integer;
}

// Start and Signed: the first character of the mantissa.
NumberState step_mantissa_start(NumberScan& scan, char ch, NumberState state) {
  if (state == NumberState::Start && (ch == '+' || ch == '-')) {
    scan.negative = ch == '-';
    return NumberState::Signed;
  }
  if (state == NumberState::Start && ch == '&') {
    scan.pattern = true;
    return NumberState::Ampersand;
  }
  if (is_digit(ch)) return after_mantissa_digit(scan, ch, NumberState::Integer);
  if (ch == '.') return NumberState::Fraction;
  if (is_exponent_mark(ch)) return NumberState::ExponentMark;
  if (is_closing_mark(ch)) return NumberState::Closed;
  return NumberState::Rejected;
}

// Integer and Fraction: more digits, the point, the exponent mark or the closing mark. The
// digits are optional all along: "E5", ".E5" and "-D" are numbers without a digit, that is 0.
NumberState step_mantissa(NumberScan& scan, char ch, NumberState state) {
  if (is_digit(ch)) return after_mantissa_digit(scan, ch, state);
  if (ch == '.' && state == NumberState::Integer) return NumberState::Fraction;
  if (is_exponent_mark(ch)) return NumberState::ExponentMark;
  if (is_closing_mark(ch)) return NumberState::Closed;
  return NumberState::Rejected;
}

NumberState step_exponent(NumberScan& scan, char ch, NumberState state) {
  if (state == NumberState::ExponentMark && (ch == '+' || ch == '-')) {
    scan.exponent_negative = ch == '-';
    return NumberState::ExponentSign;
  }
  if (is_digit(ch)) {
    add_exponent_digit(scan, ch);
    return NumberState::ExponentDigits;
  }
  if (is_closing_mark(ch)) return NumberState::Closed;
  return NumberState::Rejected;
}

NumberState step_ampersand(NumberScan& scan, char ch) {
  if (ch == 'H' || ch == 'h') return NumberState::Hex;
  if (ch == 'O' || ch == 'o') return NumberState::Octal;
  if (is_octal_digit(ch)) {
    add_pattern_digit(scan, ch - '0', 8);
    return NumberState::Octal;
  }
  return NumberState::Rejected;
}

NumberState step_number(NumberScan& scan, char ch, NumberState state) {
  switch (state) {
    case NumberState::Start:
    case NumberState::Signed:
      return step_mantissa_start(scan, ch, state);
    case NumberState::Integer:
    case NumberState::Fraction:
      return step_mantissa(scan, ch, state);
    case NumberState::ExponentMark:
    case NumberState::ExponentSign:
    case NumberState::ExponentDigits:
      return step_exponent(scan, ch, state);
    case NumberState::Ampersand:
      return step_ampersand(scan, ch);
    case NumberState::Hex:
      if (hex_digit_value(ch) < 0) return NumberState::Rejected;
      add_pattern_digit(scan, hex_digit_value(ch), 16);
      return NumberState::Hex;
    case NumberState::Octal:
      if (!is_octal_digit(ch)) return NumberState::Rejected;
      add_pattern_digit(scan, ch - '0', 8);
      return NumberState::Octal;
    case NumberState::Closed:
    case NumberState::Rejected:
      break;
  }
  return NumberState::Rejected;
}

NumberAnswer pattern_answer(const NumberScan& scan) {
  if (scan.pattern_value > kPatternLimit) return {AnswerStatus::Overflow, 0};
  // The 16 bits taken as two's complement: &HFFFF is -1.
  return {AnswerStatus::Accepted,
          static_cast<std::int16_t>(static_cast<std::uint16_t>(scan.pattern_value))};
}

// The mantissa digits read as 0.DDD... times ten to the power `point`, rounded to a whole
// number with halves away from zero; Overflow beyond -32768..32767.
NumberAnswer decimal_answer(const NumberScan& scan) {
  const std::size_t first_significant = scan.digits.find_first_not_of('0');
  if (first_significant == std::string::npos) return {AnswerStatus::Accepted, 0};
  const std::string_view digits = std::string_view(scan.digits).substr(first_significant);
  const std::int64_t exponent = scan.exponent_negative ? -scan.exponent : scan.exponent;
  const std::int64_t point =
      scan.integer_digits - static_cast<std::int64_t>(first_significant) + exponent;

  // 100000 and more cannot be a 16-bit number whatever its sign.
  if (point > 5) return {AnswerStatus::Overflow, 0};
  std::int32_t magnitude = 0;
  for (std::int64_t i = 0; i < point; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    magnitude = magnitude * 10 + (at < digits.size() ? digits[at] - '0' : 0);
  }
  // The first digit after the point decides the rounding: 5 and more round away from zero.
  if (point >= 0 && static_cast<std::size_t>(point) < digits.size() &&
      digits[static_cast<std::size_t>(point)] >= '5') {
    ++magnitude;
  }
  const std::int32_t value = scan.negative ? -magnitude : magnitude;
  if (value < INT16_MIN || value > INT16_MAX) return {AnswerStatus::Overflow, 0};
  return {AnswerStatus::Accepted, static_cast<std::int16_t>(value)};
}

// ---------------------------------------------------------------------------------------------
// Texts

enum class TextState {
  Leading,     // skipping blanks and tabs
  Quoted,      // inside double quotes
  AfterQuote,  // after the closing quote: only blanks and tabs may follow
  Plain,       // unquoted text: a comma rejects the answer
  Rejected,
};

TextState step_text(std::string& text, char ch, TextState state) {
  switch (state) {
    case TextState::Leading:
      if (is_blank(ch)) return TextState::Leading;
      if (ch == '"') return TextState::Quoted;
      return step_text(text, ch, TextState::Plain);
    case TextState::Quoted:
      if (ch == '"') return TextState::AfterQuote;
      text.push_back(ch);
      return TextState::Quoted;
    case TextState::AfterQuote:
      return is_blank(ch) ? TextState::AfterQuote : TextState::Rejected;
    case TextState::Plain:
      if (ch == ',') return TextState::Rejected;
      text.push_back(ch);
      return TextState::Plain;
    case TextState::Rejected:
      break;
  }
  return TextState::Rejected;
}

}  // namespace

NumberAnswer parse_number_answer(std::string_view typed) {
  NumberScan scan;
  NumberState state = NumberState::Start;
  for (char ch : typed) {
    if (is_blank(ch)) continue;
    state = step_number(scan, ch, state);
    if (state == NumberState::Rejected) return {AnswerStatus::Redo, 0};
  }
  return scan.pattern ? pattern_answer(scan) : decimal_answer(scan);
}

std::optional<std::string> parse_text_answer(std::string_view typed) {
  std::string text;
  TextState state = TextState::Leading;
  for (char ch : typed) {
    state = step_text(text, ch, state);
    if (state == TextState::Rejected) return std::nullopt;
  }
  if (state == TextState::Plain) text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace console
