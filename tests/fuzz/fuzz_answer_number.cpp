// Fuzzes the whole-number answer: any typed line is accepted, asked again or an overflow, and
// the answer keeps the rules that need no arithmetic to check.
#include <algorithm>
#include <string>
#include <string_view>

#include "answers/answer_parser.h"
#include "fuzz/fuzz_input.h"

namespace {

using console::AnswerStatus;
using console::NumberAnswer;
using console::parse_number_answer;

bool same(const NumberAnswer& a, const NumberAnswer& b) {
  if (a.status != b.status) return false;
  return a.status != AnswerStatus::Accepted || a.value == b.value;
}

std::string without_blanks(std::string_view typed) {
  std::string kept;
  for (char c : typed) {
    if (c != ' ' && c != '\t') kept += c;
  }
  return kept;
}

// Characters that can stand in some number: digits, signs, the point, exponent letters, closing
// marks, the ampersand forms and their hexadecimal digits.
bool can_be_in_a_number(char c) {
  static constexpr std::string_view kNumberCharacters = "0123456789+-.%!#&EeDdHhOoAaBbCcFf";
  return kNumberCharacters.find(c) != std::string_view::npos;
}

// A plain decimal whole number, sign and digits only: its answer is known exactly.
void check_plain_integer(std::string_view compact, const NumberAnswer& answer) {
  std::string_view digits = compact;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 40) return;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return;
  }
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  digits.remove_prefix(first);
  const long long magnitude = digits.size() > 6 ? 1000000 : std::stoll("0" + std::string(digits));
  const long long value = negative ? -magnitude : magnitude;
  if (value < -32768 || value > 32767) {
    fuzzing::expect(answer.status == AnswerStatus::Overflow, "a number out of range overflows");
    return;
  }
  fuzzing::expect(answer.status == AnswerStatus::Accepted, "a plain whole number is accepted");
  fuzzing::expect(answer.value == value, "a plain whole number keeps its value");
  NumberAnswer marked = parse_number_answer(std::string(compact) + "%");
  fuzzing::expect(same(marked, answer), "a closing mark is ignored");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::InputReader input(data, size);
  // Answers are at most 255 characters; longer inputs only repeat what shorter ones test.
  const std::string_view typed = input.bytes(255);
  const NumberAnswer answer = parse_number_answer(typed);

  const std::string compact = without_blanks(typed);
  fuzzing::expect(same(parse_number_answer(compact), answer), "blanks and tabs are ignored");
  if (compact.empty()) {
    fuzzing::expect(answer.status == AnswerStatus::Accepted && answer.value == 0,
                    "an empty answer is 0");
  }
  if (!std::all_of(compact.begin(), compact.end(), can_be_in_a_number)) {
    fuzzing::expect(answer.status == AnswerStatus::Redo,
                    "a character that belongs to no number is asked again");
  }
  check_plain_integer(compact, answer);
  return 0;
}
