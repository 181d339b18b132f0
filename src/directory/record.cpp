// Reading and assigning the field views of a directory record, the two tests on records (blank
// entry, header marker) and the blank-entry templates.
#include "directory/record.h"

#include <algorithm>
#include <cassert>

namespace directory {

namespace {

constexpr std::string_view kBlankPrefix = "-----";
constexpr std::string_view kMarker = "INITIALIII";

[[maybe_unused]] bool fits(std::size_t offset, std::size_t width) {  // only asserts use it
  return offset + width <= kRecordSize;
}

}  // namespace

std::string read_text(const Record& record, TextField view) {
  assert(fits(view.offset, view.width));
  auto first = record.begin() + static_cast<std::ptrdiff_t>(view.offset);
  return std::string(first, first + static_cast<std::ptrdiff_t>(view.width));
}

// A text too long for its field keeps its first characters, whichever way it is justified.
void assign_text(Record& record, TextField view, std::string_view text) {
  assert(fits(view.offset, view.width));
  const std::string_view kept = text.substr(0, std::min(text.size(), view.width));
  const std::size_t padding = view.width - kept.size();
  auto field = record.begin() + static_cast<std::ptrdiff_t>(view.offset);
  auto text_start =
      view.justify == Justify::Right ? field + static_cast<std::ptrdiff_t>(padding) : field;
  std::fill_n(field, view.width, static_cast<std::uint8_t>(' '));
  std::copy(kept.begin(), kept.end(), text_start);
}

std::int16_t read_int(const Record& record, IntField view) {
  assert(fits(view.offset, 2));
  const auto low = record[view.offset];
  const auto high = record[view.offset + 1];
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

void assign_int(Record& record, IntField view, std::int16_t value) {
  assert(fits(view.offset, 2));
  const auto bits = static_cast<std::uint16_t>(value);
  record[view.offset] = static_cast<std::uint8_t>(bits & 0xFF);
  record[view.offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

bool is_blank_entry(std::string_view image) {
  return image.starts_with(kBlankPrefix);
}

bool has_marker(const Record& header) {
  return std::equal(kMarker.begin(), kMarker.end(), header.begin());
}

// Field by field, covering the whole record image; the two templates differ only in the baud
// field and the line settings.
void apply_blank_template(Record& record, BlankTemplate blank) {
  const bool fast = blank == BlankTemplate::Baud1200;
  assign_text(record, field::kName, std::string(24, '-'));
  assign_text(record, field::kPhone, "- --- --- ----");
  assign_int(record, field::kPhoneLength, 14);
  assign_text(record, field::kBaud, fast ? "1200" : "300");
  assign_text(record, field::kLineSettings, fast ? "N81NN" : "E71NN");
  assign_int(record, field::kStrip, 0);
  assign_text(record, field::kField26, std::string(26, '/'));
  assign_text(record, field::kPaceCharacters, "");
  assign_int(record, field::kPace, 0);
}

Record with_image(Record buffer, std::string_view image) {
  assign_text(buffer, field::kImage, image);
  return buffer;
}

Record with_blank(Record buffer, BlankTemplate blank) {
  apply_blank_template(buffer, blank);
  return buffer;
}

}  // namespace directory
