// The record layout byte for byte: field views, 16-bit integers, the blank and marker tests and
// the two blank-entry templates.
#include "directory/record.h"

#include <gtest/gtest.h>

#include <string>

namespace directory {
namespace {

// Offsets count from 0, and the caller must keep offset + width within the record. The casts are
// there because iterator arithmetic takes signed distances.
std::string bytes_of(const Record& record, std::size_t offset, std::size_t width) {
  return std::string(record.begin() + static_cast<std::ptrdiff_t>(offset),
                     record.begin() + static_cast<std::ptrdiff_t>(offset + width));
}

Record filled(std::uint8_t byte) {
  Record record;
  record.fill(byte);
  return record;
}

// The stored text is exactly as long as the view is wide, padding included, because the same
// string is compared with the raw bytes and with what read_text returns.
struct TextCase {
  TextField view;
  std::string text;
  std::string stored;
};

TEST(RecordText, AssignJustifiesPadsAndKeepsTheFirstCharacters) {
  const TextCase cases[] = {
      {field::kName, "Mailbox", "Mailbox                 "},
      {field::kName, "", std::string(24, ' ')},
      {field::kName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWX"},
      {field::kBaud, "300", " 300"},
      {field::kBaud, "2400", "2400"},
      {field::kBaud, "19200", "1920"},  // right-justified, still the first characters kept
      {field::kBaud, "", "    "},
      {field::kPhone, "555-1234", std::string(28, ' ') + "555-1234"},
      {field::kPaceCharacters, "^", "^  "},
      {field::kParity, "EVEN", "E"},
      {field::kImage, std::string(110, 'x'), std::string(104, 'x')},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.view.offset) + " text '" + c.text + "'");
    // No case contains 0xEE, so a padding byte left unwritten or a write outside the view shows
    // up.
    Record record = filled(0xEE);
    assign_text(record, c.view, c.text);
    EXPECT_EQ(bytes_of(record, c.view.offset, c.view.width), c.stored);
    EXPECT_EQ(read_text(record, c.view), c.stored);
    // Neighbouring bytes stay as they were.
    std::string rest =
        bytes_of(record, 0, c.view.offset) +
        bytes_of(record, c.view.offset + c.view.width, kRecordSize - c.view.offset - c.view.width);
    // What lies before and after the view is joined and compared in one go. For the image view
    // that leaves 128 - 104 = 24 filler bytes.
    EXPECT_EQ(rest, std::string(kRecordSize - c.view.width, '\xEE'));
  }
}

TEST(RecordText, ReadingCarriesEveryByteValue) {
  Record record;
  // The values are odd and rise from 1 to 207 across the image. From index 64 on (129) the high
  // bit is set, so the comparison below casts back to unsigned in case char is signed.
  for (std::size_t i = 0; i < kRecordSize; ++i) record[i] = static_cast<std::uint8_t>(i * 2 + 1);
  std::string image = read_text(record, field::kImage);
  ASSERT_EQ(image.size(), kImageSize);
  for (std::size_t i = 0; i < kImageSize; ++i)
    EXPECT_EQ(static_cast<std::uint8_t>(image[i]), record[i]) << i;
  // 0x00 and 0xFF inside a text survive a round trip through a view.
  Record other = filled(0);
  // The explicit length 4 is needed because the literal starts with a zero byte, where a plain
  // conversion would stop and give an empty string. The other 20 of the 24 characters are padding.
  assign_text(other, field::kName, std::string("\x00\xFF\x82\x81", 4));
  EXPECT_EQ(read_text(other, field::kName),
            std::string("\x00\xFF\x82\x81", 4) + std::string(20, ' '));
}

struct IntCase {
  std::int16_t value;
  std::uint8_t low;
  std::uint8_t high;
};

// For example 258 is 1 * 256 + 2, so 0x02 is stored before 0x01, and -2 is 0xFFFE, stored as 0xFE
// then 0xFF.
TEST(RecordInt, LowByteFirstTwosComplement) {
  const IntCase cases[] = {
      {14, 0x0E, 0x00}, {0, 0x00, 0x00},     {258, 0x02, 0x01},    {-1, 0xFF, 0xFF},
      {-2, 0xFE, 0xFF}, {32767, 0xFF, 0x7F}, {-32768, 0x00, 0x80},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.value);
    // The filler makes bytes 70 and 73, on either side of the two-byte field, reveal a write that
    // is too wide.
    Record record = filled(0xAA);
    assign_int(record, field::kStrip, c.value);
    EXPECT_EQ(record[71], c.low);
    EXPECT_EQ(record[72], c.high);
    EXPECT_EQ(record[70], 0xAA);
    EXPECT_EQ(record[73], 0xAA);
    EXPECT_EQ(read_int(record, field::kStrip), c.value);
  }
}

// Only the first five characters decide: whatever follows them is ignored, and a shorter text is
// not blank even if it is all dashes.
TEST(RecordTests, BlankEntryIsExactlyFiveLeadingDashes) {
  const struct {
    std::string image;
    bool blank;
  } cases[] = {
      {std::string(24, '-') + std::string(80, ' '), true},
      {"-----", true},
      {"-----Whatever follows", true},
      {"----", false},  // shorter than five characters
      {"", false},
      {"----X-----", false},
      {" -----", false},
      {std::string(104, '\0'), false},  // a record beyond the end of the file
      {"\xC4\xC4\xC4\xC4\xC4", false},  // box-drawing lines are not dashes
  };
  for (const auto& c : cases) EXPECT_EQ(is_blank_entry(c.image), c.blank) << "'" << c.image << "'";
}

TEST(RecordTests, MarkerIsInitialiiiByteForByte) {
  const struct {
    std::string name;
    bool marked;
  } cases[] = {
      {"INITIALIII", true},
      {"INITIALIII" + std::string(14, '\x01'), true},
      {"INITIALIIIanything else", true},
      {"initialiii", false},
      {"Initialiii", false},
      {"INITIALIIi", false},
      {"INITIALII ", false},
      {" INITIALIII", false},
      {"", false},  // 128 zero bytes: an empty or missing file
  };
  for (const auto& c : cases) {
    // Zero bytes follow each name, so the empty name leaves a record of nothing but zeros.
    Record header = filled(0);
    // The copy has no bounds check, so a name added to the cases must fit in the record; the
    // longest here has 24 characters.
    std::copy(c.name.begin(), c.name.end(), header.begin());
    EXPECT_EQ(has_marker(header), c.marked) << "'" << c.name << "'";
  }
}

// Builds the expected image piece by piece: 24 + 22 + 14 characters reach offset 60, the two-byte
// integer ends at 62, baud takes 4 and settings 5, and 2 + 26 + 3 + 2 more make 104. Both
// arguments must keep these widths or everything after them shifts.
std::string template_image(std::string_view baud, std::string_view settings) {
  std::string image = std::string(24, '-') + std::string(22, ' ') + "- --- --- ----";
  // This is 14 with the low byte first, the length of the dashed phone pattern just before it. The
  // length argument keeps the zero byte in the string.
  image += std::string("\x0E\x00", 2);
  image += baud;
  image += settings;
  image += std::string("\x00\x00", 2);
  image += std::string(26, '/');
  image += "   ";
  image += std::string("\x00\x00", 2);
  return image;
}

TEST(BlankTemplates, FillTheWholeImageAndLeaveTheTrailingBytes) {
  const struct {
    BlankTemplate blank;
    std::string image;
  } cases[] = {
      {BlankTemplate::Baud1200, template_image("1200", "N81NN")},
      {BlankTemplate::Baud300, template_image(" 300", "E71NN")},
  };
  for (const auto& c : cases) {
    // Checks the expected text itself first, so a piece of the wrong width is reported as such and
    // not as a template mismatch.
    ASSERT_EQ(c.image.size(), kImageSize);
    // The filler must survive in the 24 bytes after the image, which shows that the template stops
    // at offset 104.
    Record record = filled(0x5A);
    apply_blank_template(record, c.blank);
    EXPECT_EQ(bytes_of(record, 0, kImageSize), c.image);
    EXPECT_EQ(bytes_of(record, 46, 14), "- --- --- ----");
    EXPECT_EQ(record[60], 0x0E);
    EXPECT_EQ(record[61], 0x00);
    EXPECT_EQ(bytes_of(record, kImageSize, 24), std::string(24, '\x5A'));
    EXPECT_TRUE(is_blank_entry(read_text(record, field::kPrefix)));
  }
}

TEST(BlankTemplates, ThreeHundredBaudIsBlankThenDigits) {
  Record record = filled(0);
  apply_blank_template(record, BlankTemplate::Baud300);
  // The baud text is right-justified in four characters, so 300 starts with a space at offset 62.
  EXPECT_EQ(bytes_of(record, 62, 4), std::string({' ', '3', '0', '0'}));
  EXPECT_EQ(read_text(record, field::kLineSettings), "E71NN");
  EXPECT_EQ(read_int(record, field::kPhoneLength), 14);
}

}  // namespace
}  // namespace directory
