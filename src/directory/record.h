// The directory record: 128 bytes, of which the first 104 are the record image and the last 24
// the trailing bytes, never interpreted. Integers are 16-bit two's complement, low byte first.
// Text fields have fixed widths, filled with blanks; a text too long keeps its first characters.
//
//   OFFSET  SIZE  FIELD                 ENCODING
//        0    24  name field            text, left-justified; header: begins with "INITIALIII"
//       24    36  phone field           text, right-justified
//       60     2  phone-length field    integer
//       62     4  baud field            text, right-justified
//       66     1  parity                character    the line settings, in this order
//       67     1  data bits             character
//       68     1  stop bits             character
//       69     1  echo flag             character
//       70     1  Mesg flag             character
//       71     2  strip field           integer, 0 = off
//       73    26  26-character field    text, carried unchanged
//       99     3  pace characters       text, left-justified
//      102     2  pace field            integer, 0 = off
//      104    24  trailing bytes        not interpreted
//
// The file is records 1 (header), 2-4 (reserved), 5-64 (entries 1-60), 8192 bytes in all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace directory {

inline constexpr std::size_t kRecordSize = 128;
inline constexpr std::size_t kImageSize = 104;
inline constexpr int kHeaderRecord = 1;
inline constexpr int kEntryCount = 60;
inline constexpr int kRecordCount = 64;
inline constexpr std::uint64_t kDirectorySize = kRecordCount * kRecordSize;

// Entry n (1 to 60) is record n + 4.
constexpr int record_of_entry(int entry) {
  return entry + 4;
}

using Record = std::array<std::uint8_t, kRecordSize>;

enum class Justify { Left, Right };

// A window (offset, width) onto the record buffer: reading yields the buffer's bytes, assigning
// changes them.
struct TextField {
  std::size_t offset;
  std::size_t width;
  Justify justify = Justify::Left;
};

struct IntField {
  std::size_t offset;
};

namespace field {
inline constexpr TextField kName{0, 24, Justify::Left};
inline constexpr TextField kPhone{24, 36, Justify::Right};
inline constexpr IntField kPhoneLength{60};
inline constexpr TextField kBaud{62, 4, Justify::Right};
inline constexpr TextField kLineSettings{66, 5, Justify::Left};
inline constexpr TextField kParity{66, 1};
inline constexpr TextField kDataBits{67, 1};
inline constexpr TextField kStopBits{68, 1};
inline constexpr TextField kEcho{69, 1};
inline constexpr TextField kMesg{70, 1};
inline constexpr IntField kStrip{71};
inline constexpr TextField kField26{73, 26, Justify::Left};
inline constexpr TextField kPaceCharacters{99, 3, Justify::Left};
inline constexpr IntField kPace{102};
// Entry views of their own: the first five characters, and the whole record image.
inline constexpr TextField kPrefix{0, 5, Justify::Left};
inline constexpr TextField kImage{0, kImageSize, Justify::Left};
}  // namespace field

std::string read_text(const Record& record, TextField view);
void assign_text(Record& record, TextField view, std::string_view text);
std::int16_t read_int(const Record& record, IntField view);
void assign_int(Record& record, IntField view, std::int16_t value);

// An entry whose first five characters are exactly "-----".
bool is_blank_entry(std::string_view image);
// Record 1's name field begins with "INITIALIII", byte for byte.
bool has_marker(const Record& header);

enum class BlankTemplate {
  Baud1200,  // written by the move: "1200", "N81NN"
  Baud300,   // written by the sort: " 300", "E71NN"
};

// Fills the whole record image from the template; the trailing bytes are left as they are.
void apply_blank_template(Record& record, BlankTemplate blank);

// The record that a write of `image` sends when the record buffer holds `buffer`: the image over
// its first 104 bytes, its trailing bytes kept. And the same for a blank entry from `blank`.
Record with_image(Record buffer, std::string_view image);
Record with_blank(Record buffer, BlankTemplate blank);

}  // namespace directory
