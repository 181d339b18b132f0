// How a typed answer is taken: as a whole number or as a text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

enum class AnswerStatus { Accepted, Redo, Overflow };

struct NumberAnswer {
  AnswerStatus status = AnswerStatus::Redo;
  std::int16_t value = 0;
};

// Blanks and tabs ignored anywhere; sign, fraction, exponent (E or D), closing mark % ! #;
// &H / &O / & forms as 16-bit patterns; rounded halves away from zero; empty gives 0.
NumberAnswer parse_number_answer(std::string_view typed);

// Leading blanks skipped; a quoted text, or the text up to a comma with trailing blanks removed.
// std::nullopt when the answer must be asked again.
std::optional<std::string> parse_text_answer(std::string_view typed);

}  // namespace console
