// Fuzzes the text answer against the rules it follows: leading blanks skipped, a quoted text up
// to its closing quote, otherwise the text up to a comma (asked again) without trailing blanks.
#include <optional>
#include <string>
#include <string_view>

#include "answers/answer_parser.h"
#include "fuzz/fuzz_input.h"

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view skip_leading_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

bool only_blanks(std::string_view text) {
  return skip_leading_blanks(text).empty();
}

void check_quoted(std::string_view from_quote, const std::optional<std::string>& answer) {
  const std::string_view inside = from_quote.substr(1);
  const std::size_t closing = inside.find('"');
  const std::string_view body = inside.substr(0, closing);
  if (closing != std::string_view::npos && !only_blanks(inside.substr(closing + 1))) {
    fuzzing::expect(!answer, "only blanks may follow the closing quote");
    return;
  }
  fuzzing::expect(answer.has_value(), "a quoted text is accepted");
  fuzzing::expect(*answer == body, "a quoted text is the text between the quotes");
}

// The trailing blanks go; whether a trailing tab goes with them is left open.
void check_unquoted(std::string_view text, const std::optional<std::string>& answer) {
  if (text.find(',') != std::string_view::npos) {
    fuzzing::expect(!answer, "a comma outside quotes is asked again");
    return;
  }
  fuzzing::expect(answer.has_value(), "a text without comma or quote is accepted");
  fuzzing::expect(text.substr(0, answer->size()) == *answer, "the answer is the typed text");
  fuzzing::expect(only_blanks(text.substr(answer->size())), "only blanks are cut off its end");
  fuzzing::expect(answer->empty() || answer->back() != ' ', "trailing blanks are removed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::InputReader input(data, size);
  const std::string_view typed = input.bytes(255);
  const std::optional<std::string> answer = console::parse_text_answer(typed);

  const std::string_view text = skip_leading_blanks(typed);
  fuzzing::expect(console::parse_text_answer(text) == answer, "leading blanks are skipped");
  if (!text.empty() && text.front() == '"') {
    check_quoted(text, answer);
  } else {
    // A quote inside an unquoted text is an ordinary character.
    check_unquoted(text, answer);
  }
  return 0;
}
