// Text items, number items, line ends and templates, laid out on a line destination under the
// line fit rule. The same rules serve the screen and the printer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "output/line_sink.h"

namespace console {

// The line fit rule and then the characters; an empty text writes nothing (but the line end).
void write_text(LineSink& sink, std::string_view text, bool line_end_after = false);
// " 5 ", "-5 ", " 0 ": a sign position, the digits, one trailing blank.
void write_number(LineSink& sink, std::int16_t number, bool line_end_after = false);
void write_line_end(LineSink& sink);
std::string number_item(std::int16_t number);

// A value for a template field: a number for a numeric field, a text for a text field.
using TemplateValue = std::variant<std::int16_t, std::string_view>;

// Writes the values through the template's fields ("##" numeric, "\  \" text, the rest literal).
// No line fit rule and no line end. Failure 13 for a value of the wrong kind, failure 5 for a
// template without any field.
void write_template(LineSink& sink, std::string_view layout,
                    std::initializer_list<TemplateValue> values);

}  // namespace console
