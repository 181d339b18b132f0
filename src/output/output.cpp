// Text items, number items and line ends under the line fit rule, and the writes through a
// template: its numeric and text fields and the literal text around them.
#include "output/output.h"

#include <string>
#include <utility>
#include <vector>

#include "trap/failure.h"

namespace console {

namespace {

// A line end first when the item does not fit on the rest of a line that already holds something.
void fit_on_line(LineSink& sink, std::size_t length) {
  const int room = sink.width() - sink.used();
  if (sink.used() > 0 && length > static_cast<std::size_t>(room)) sink.line_end();
}

void put_all(LineSink& sink, std::string_view text) {
  for (char c : text) sink.put(static_cast<std::uint8_t>(c));
}

void write_item(LineSink& sink, std::string_view item, bool line_end_after) {
  fit_on_line(sink, item.size());
  put_all(sink, item);
  if (line_end_after) sink.line_end();
}

}  // namespace

void write_text(LineSink& sink, std::string_view text, bool line_end_after) {
  write_item(sink, text, line_end_after);
}

void write_number(LineSink& sink, std::int16_t number, bool line_end_after) {
  write_item(sink, number_item(number), line_end_after);
}

void write_line_end(LineSink& sink) {
  sink.line_end();
}

std::string number_item(std::int16_t number) {
  // Widened first, so that -32768 has a magnitude.
  const int value = number;
  std::string item = value < 0 ? "-" : " ";
  item += std::to_string(value < 0 ? -value : value);
  item += ' ';
  return item;
}

namespace {

// One piece of a template: literal text, or a field of `width` positions.
struct TemplatePiece {
  enum class Kind { Literal, NumericField, TextField };
  Kind kind;
  std::string_view literal;  // Literal only
  std::size_t width = 0;     // fields only
};

// The length of a text field ("\", blanks, "\") starting at `at`, or 0 when none starts there.
std::size_t text_field_length(std::string_view layout, std::size_t at) {
  if (layout[at] != '\\') return 0;
  std::size_t end = at + 1;
  while (end < layout.size() && layout[end] == ' ') ++end;
  if (end == layout.size() || layout[end] != '\\') return 0;
  return end - at + 1;
}

std::size_t numeric_field_length(std::string_view layout, std::size_t at) {
  std::size_t end = at;
  while (end < layout.size() && layout[end] == '#') ++end;
  return end - at;
}

// Splits the layout, left to right, into fields and the literal runs between them.
std::vector<TemplatePiece> parse_template(std::string_view layout) {
  std::vector<TemplatePiece> pieces;
  std::size_t literal_start = 0;
  auto close_literal = [&](std::size_t end) {
    if (end > literal_start) {
      pieces.push_back(
          {TemplatePiece::Kind::Literal, layout.substr(literal_start, end - literal_start)});
    }
  };
  std::size_t at = 0;
  while (at < layout.size()) {
    TemplatePiece::Kind kind = TemplatePiece::Kind::NumericField;
    std::size_t length = numeric_field_length(layout, at);
    if (length == 0) {
      kind = TemplatePiece::Kind::TextField;
      length = text_field_length(layout, at);
    }
    if (length == 0) {
      ++at;
      continue;
    }
    close_literal(at);
    pieces.push_back({kind, {}, length});
    at += length;
    literal_start = at;
  }
  close_literal(layout.size());
  return pieces;
}

std::string numeric_field(std::int16_t number, std::size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() > width) return "%" + digits;
  return std::string(width - digits.size(), ' ') + digits;
}

std::string text_field(std::string_view text, std::size_t width) {
  std::string shown(text.substr(0, width));
  shown.resize(width, ' ');
  return shown;
}

// The characters a field shows for a value; failure 13 when the value is of the other kind.
std::string field_text(const TemplatePiece& field, const TemplateValue& value) {
  if (field.kind == TemplatePiece::Kind::NumericField) {
    const auto* number = std::get_if<std::int16_t>(&value);
    if (number == nullptr) throw trap::Failure(trap::FailureCode::TypeMismatch);
    return numeric_field(*number, field.width);
  }
  const auto* text = std::get_if<std::string_view>(&value);
  if (text == nullptr) throw trap::Failure(trap::FailureCode::TypeMismatch);
  return text_field(*text, field.width);
}

// Walks the pieces as values arrive: the literal before a field goes out with the field's value,
// the literal after it at once; past the end the template starts again.
class TemplateWriter {
 public:
  TemplateWriter(LineSink& sink, std::vector<TemplatePiece> pieces)
      : sink_(sink), pieces_(std::move(pieces)) {}

  void place(const TemplateValue& value) {
    std::string pending;
    if (next_ == pieces_.size()) next_ = 0;
    // Only the first value of a round finds literal text before its field.
    while (pieces_[next_].kind == TemplatePiece::Kind::Literal) {
      pending += pieces_[next_].literal;
      ++next_;
    }
    pending += field_text(pieces_[next_], value);
    ++next_;
    put_all(sink_, pending);
    write_literals_up_to_next_field();
  }

 private:
  void write_literals_up_to_next_field() {
    while (next_ < pieces_.size() && pieces_[next_].kind == TemplatePiece::Kind::Literal) {
      put_all(sink_, pieces_[next_].literal);
      ++next_;
    }
  }

  LineSink& sink_;
  std::vector<TemplatePiece> pieces_;
  std::size_t next_ = 0;
};

bool has_field(const std::vector<TemplatePiece>& pieces) {
  for (const auto& piece : pieces) {
    if (piece.kind != TemplatePiece::Kind::Literal) return true;
  }
  return false;
}

}  // namespace

void write_template(LineSink& sink, std::string_view layout,
                    std::initializer_list<TemplateValue> values) {
  std::vector<TemplatePiece> pieces = parse_template(layout);
  if (!has_field(pieces)) throw trap::Failure(trap::FailureCode::IllegalFunctionCall);
  TemplateWriter writer(sink, std::move(pieces));
  for (const auto& value : values) writer.place(value);
}

}  // namespace console
