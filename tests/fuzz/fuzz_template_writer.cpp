// Fuzzes writes through a template: arbitrary templates with up to five values of either kind.
// Only "Illegal function call" (no field) and "Type mismatch" (a value of the wrong kind) may
// escape, and the characters written are those that the template's reading gives.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "output/line_sink.h"
#include "output/output.h"
#include "trap/failure.h"

namespace {

using console::TemplateValue;

class RecordingSink final : public console::LineSink {
 public:
  int width() const override { return 80; }
  int used() const override { return static_cast<int>(written.size() % 80); }
  void put(std::uint8_t ch) override { written += static_cast<char>(ch); }
  void line_end() override { ++line_ends; }

  std::string written;
  int line_ends = 0;
};

// The template read from left to right: runs of "#", backslash-blanks-backslash, and literals.
struct Piece {
  enum class Kind { Literal, Number, Text } kind;
  std::string_view text;  // a literal's characters
  std::size_t width = 0;  // a field's positions
};

std::vector<Piece> read_template(std::string_view layout) {
  std::vector<Piece> pieces;
  std::size_t at = 0;
  while (at < layout.size()) {
    std::size_t end = at;
    if (layout[at] == '#') {
      while (end < layout.size() && layout[end] == '#') ++end;
      pieces.push_back({Piece::Kind::Number, {}, end - at});
    } else if (layout[at] == '\\' &&
               (end = layout.find_first_not_of(' ', at + 1)) != std::string_view::npos &&
               layout[end] == '\\') {
      ++end;
      pieces.push_back({Piece::Kind::Text, {}, end - at});
    } else {
      end = at + 1;
      pieces.push_back({Piece::Kind::Literal, layout.substr(at, 1)});
    }
    at = end;
  }
  return pieces;
}

std::string number_field(std::int16_t number, std::size_t width) {
  const std::string digits = std::to_string(number);
  return digits.size() > width ? "%" + digits : std::string(width - digits.size(), ' ') + digits;
}

std::string text_field(std::string_view text, std::size_t width) {
  std::string shown(text.substr(0, width));
  shown.resize(width, ' ');
  return shown;
}

struct Expected {
  std::string written;
  std::optional<trap::FailureCode> failure;
};

// What the write must give: each value takes the next field, the literals before it going out
// with it and those after it at once; past the last field the template starts again.
Expected expected_write(const std::vector<Piece>& pieces,
                        const std::vector<TemplateValue>& values) {
  bool has_field = false;
  for (const Piece& piece : pieces) has_field = has_field || piece.kind != Piece::Kind::Literal;
  if (!has_field) return {"", trap::FailureCode::IllegalFunctionCall};
  Expected expected;
  std::size_t next = 0;
  for (const TemplateValue& value : values) {
    if (next == pieces.size()) next = 0;
    std::string pending;
    for (; pieces[next].kind == Piece::Kind::Literal; ++next) pending += pieces[next].text;
    const Piece& field = pieces[next++];
    const auto* number = std::get_if<std::int16_t>(&value);
    const auto* text = std::get_if<std::string_view>(&value);
    if ((field.kind == Piece::Kind::Number) != (number != nullptr)) {
      expected.failure = trap::FailureCode::TypeMismatch;
      return expected;
    }
    expected.written += pending;
    expected.written +=
        number ? number_field(*number, field.width) : text_field(*text, field.width);
    for (; next < pieces.size() && pieces[next].kind == Piece::Kind::Literal; ++next) {
      expected.written += pieces[next].text;
    }
  }
  return expected;
}

// The writer takes its values as a list written out in the call.
void write(console::LineSink& sink, std::string_view layout, const std::vector<TemplateValue>& v) {
  switch (v.size()) {
    case 0:
      return console::write_template(sink, layout, {});
    case 1:
      return console::write_template(sink, layout, {v[0]});
    case 2:
      return console::write_template(sink, layout, {v[0], v[1]});
    case 3:
      return console::write_template(sink, layout, {v[0], v[1], v[2]});
    case 4:
      return console::write_template(sink, layout, {v[0], v[1], v[2], v[3]});
    default:
      return console::write_template(sink, layout, {v[0], v[1], v[2], v[3], v[4]});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::InputReader input(data, size);
  // Byte 0: the number of values (low three bits) and their kinds (a set bit is a text).
  const std::uint8_t shape = input.byte();
  std::vector<TemplateValue> values;
  for (int i = 0; i < (shape & 7) % 6; ++i) {
    if ((shape >> (3 + i) & 1) != 0) {
      values.emplace_back(input.bytes(input.byte() % 40));
    } else {
      values.emplace_back(static_cast<std::int16_t>(input.u16()));
    }
  }
  const std::string_view layout = input.bytes(200);

  RecordingSink sink;
  std::optional<int> failure;
  try {
    write(sink, layout, values);
  } catch (const trap::Failure& raised) {
    failure = raised.code();
  }
  const Expected expected = expected_write(read_template(layout), values);
  if (expected.failure) {
    fuzzing::expect(failure == static_cast<int>(*expected.failure), "the expected failure");
  } else {
    fuzzing::expect(!failure, "no failure for a template with fields and values that fit them");
  }
  fuzzing::expect(sink.written == expected.written, "the template's characters are written");
  fuzzing::expect(sink.line_ends == 0, "a template write is never followed by a line end");
  return 0;
}
