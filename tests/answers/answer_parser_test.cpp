// How typed answers are taken as whole numbers and as texts.
#include "answers/answer_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/case_names.h"

namespace console {
namespace {

// Checks how a typed line is read, once as a 16-bit whole number and once as a text. The rows of
// the tables are handed to a parameterised test body, which parses the typed line and compares the
// result with the row; numbers and texts have a case type, a fixture and a body of their own. No
// state passes from row to row, so their order does not matter, but the names made for them must
// stay unique within a suite, which googletest demands.
struct NumberCase {
  std::string typed;
  AnswerStatus status;
  // The type limits what a row can expect to -32768 to 32767, so the Redo and Overflow rows carry
  // a 0 that is not compared.
  std::int16_t value;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NumberCase; without it a failing row would be shown as raw bytes. The quotes make blanks at
// either end of the typed line visible.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << '"' << c.typed << '"';
}

// Has no members: it ties the parameter type to a name, under which the tables below add their
// rows to the one body.
class NumberAnswerTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberAnswerTest, ReadsTheAnswer) {
  const NumberCase& c = GetParam();
  const NumberAnswer answer = parse_number_answer(c.typed);
  EXPECT_EQ(answer.status, c.status);
  // Goes by the status the row expects, not the one that came back, so a number wrongly turned
  // away is still held to its value as well.
  if (c.status == AnswerStatus::Accepted) {
    EXPECT_EQ(answer.value, c.value);
  }
}

constexpr AnswerStatus kOk = AnswerStatus::Accepted;
// For a line that does not have the form of a number. Form is judged before range: "99999"
// overflows, but "99999x" is Redo.
constexpr AnswerStatus kRedo = AnswerStatus::Redo;
// For a well-formed number that does not fit in 16 bits, taken after rounding.
constexpr AnswerStatus kOverflow = AnswerStatus::Overflow;

// An empty line counts as 0 rather than as a mistake, and leading zeros change nothing. Both ends
// of the range are here because they are not symmetric: -32768 is accepted although 32768 is not,
// so the sign has to be known before the range is judged.
INSTANTIATE_TEST_SUITE_P(PlainNumbers, NumberAnswerTest,
                         ::testing::Values(NumberCase{"", kOk, 0}, NumberCase{"0", kOk, 0},
                                           NumberCase{"3", kOk, 3}, NumberCase{"+3", kOk, 3},
                                           NumberCase{"-7", kOk, -7}, NumberCase{"000012", kOk, 12},
                                           NumberCase{"32767", kOk, 32767},
                                           NumberCase{"-32768", kOk, -32768}),
                         testing_support::SpeltOutBy<&NumberCase::typed>{});

// Blanks and tabs count for nothing wherever they stand.
INSTANTIATE_TEST_SUITE_P(Blanks, NumberAnswerTest,
                         ::testing::Values(NumberCase{" -7 ", kOk, -7}, NumberCase{"1 2", kOk, 12},
                                           NumberCase{" 3 ", kOk, 3}, NumberCase{"0 3", kOk, 3},
                                           NumberCase{"\t4\t2\t", kOk, 42},
                                           NumberCase{"- 1 . 5 e 1", kOk, -15},
                                           NumberCase{"   ", kOk, 0},
                                           NumberCase{"& h 1 0", kOk, 16}),
                         testing_support::SpeltOutBy<&NumberCase::typed>{});

// A number without any digit is 0.
INSTANTIATE_TEST_SUITE_P(NoDigits, NumberAnswerTest,
                         ::testing::Values(NumberCase{"-", kOk, 0}, NumberCase{"+", kOk, 0},
                                           NumberCase{".", kOk, 0}, NumberCase{"-.", kOk, 0},
                                           NumberCase{"%", kOk, 0}, NumberCase{"&", kOk, 0},
                                           NumberCase{"&H", kOk, 0}, NumberCase{"&o", kOk, 0}),
                         testing_support::SpeltOutBy<&NumberCase::typed>{});

// Rounded to the nearest whole number, halves away from zero, decided on the exact digits.
INSTANTIATE_TEST_SUITE_P(
    Rounding, NumberAnswerTest,
    ::testing::Values(NumberCase{"2.5", kOk, 3}, NumberCase{"-2.5", kOk, -3},
                      NumberCase{"0.5", kOk, 1}, NumberCase{".5", kOk, 1},
                      NumberCase{"0.49", kOk, 0}, NumberCase{"1.4", kOk, 1},
                      NumberCase{"1.5", kOk, 2}, NumberCase{"2.49", kOk, 2},
                      NumberCase{"-0.4", kOk, 0}, NumberCase{"0.0005", kOk, 0},
                      NumberCase{"2.4999999999999999999999", kOk, 2},
                      NumberCase{"32767.4", kOk, 32767}, NumberCase{"-32768.4", kOk, -32768},
                      NumberCase{"0000000000000000000000000000000000000001", kOk, 1}),
    testing_support::SpeltOutBy<&NumberCase::typed>{});

// Exponents, E or D in either case, and the closing marks, which are ignored.
INSTANTIATE_TEST_SUITE_P(ExponentsAndMarks, NumberAnswerTest,
                         ::testing::Values(NumberCase{"1e1", kOk, 10}, NumberCase{"1E1", kOk, 10},
                                           NumberCase{"1d2", kOk, 100},
                                           NumberCase{"1D+2", kOk, 100},
                                           NumberCase{"25e-1", kOk, 3},
                                           NumberCase{"1.5E3", kOk, 1500},
                                           NumberCase{"12E", kOk, 12}, NumberCase{"12e-", kOk, 12},
                                           NumberCase{"5%", kOk, 5}, NumberCase{"5!", kOk, 5},
                                           NumberCase{"-5#", kOk, -5}, NumberCase{"1e1%", kOk, 10},
                                           NumberCase{"1E-99999999999999999999", kOk, 0},
                                           NumberCase{"0E99999999999999999999", kOk, 0}),
                         testing_support::SpeltOutBy<&NumberCase::typed>{});

// The digits before the exponent are optional like the sign and the point: without any mantissa
// digit the number is 0, whatever the exponent says.
INSTANTIATE_TEST_SUITE_P(ExponentWithoutDigits, NumberAnswerTest,
                         ::testing::Values(NumberCase{"E5", kOk, 0}, NumberCase{"e5", kOk, 0},
                                           NumberCase{".E5", kOk, 0}, NumberCase{"+e5", kOk, 0},
                                           NumberCase{"-D", kOk, 0}, NumberCase{"E-", kOk, 0},
                                           NumberCase{" - d 9 9 ", kOk, 0},
                                           NumberCase{"E99999999999999999999", kOk, 0},
                                           NumberCase{"e5%", kOk, 0}),
                         testing_support::SpeltOutBy<&NumberCase::typed>{});

// &H hexadecimal, &O or & octal: 16-bit patterns in two's complement.
INSTANTIATE_TEST_SUITE_P(
    Patterns, NumberAnswerTest,
    ::testing::Values(NumberCase{"&H10", kOk, 16}, NumberCase{"&h1f", kOk, 31},
                      NumberCase{"&HFFFF", kOk, -1}, NumberCase{"&H8000", kOk, -32768},
                      NumberCase{"&H7FFF", kOk, 32767}, NumberCase{"&O17", kOk, 15},
                      NumberCase{"&o177777", kOk, -1}, NumberCase{"&17", kOk, 15},
                      NumberCase{"&H0000000000000000FFFF", kOk, -1},
                      NumberCase{"&H10000", kOverflow, 0}, NumberCase{"&O200000", kOverflow, 0},
                      NumberCase{"&HFFFFFFFFFFFFFFFFFFFFFFFF", kOverflow, 0}),
    testing_support::SpeltOutBy<&NumberCase::typed>{});

// The range applies to the rounded number: 32767.5 goes away from zero to 32768 and overflows,
// while 32767.4 in the rounding table is still 32767. The row with the endless exponent and the
// one with the long run of nines do not fit a 64-bit integer, so a parser that simply added up
// digits would wrap round and could land back in range.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, NumberAnswerTest,
    ::testing::Values(NumberCase{"32768", kOverflow, 0}, NumberCase{"-32769", kOverflow, 0},
                      NumberCase{"32767.5", kOverflow, 0}, NumberCase{"-32768.5", kOverflow, 0},
                      NumberCase{"99999", kOverflow, 0}, NumberCase{"100000", kOverflow, 0},
                      NumberCase{"1e5", kOverflow, 0},
                      NumberCase{"1E99999999999999999999", kOverflow, 0},
                      NumberCase{"99999999999999999999999999999999999999999999999999", kOverflow,
                                 0}),
    testing_support::SpeltOutBy<&NumberCase::typed>{});

// Anything after the number that is not part of it, or a number form broken off.
INSTANTIATE_TEST_SUITE_P(
    NotANumber, NumberAnswerTest,
    ::testing::Values(
        NumberCase{"12abc", kRedo, 0}, NumberCase{"3,4", kRedo, 0}, NumberCase{"abc", kRedo, 0},
        NumberCase{"1\"", kRedo, 0}, NumberCase{"1.2.3", kRedo, 0}, NumberCase{"--1", kRedo, 0},
        NumberCase{"1-", kRedo, 0}, NumberCase{"5%%", kRedo, 0}, NumberCase{"5%1", kRedo, 0},
        NumberCase{"1e1e1", kRedo, 0}, NumberCase{"1e1.5", kRedo, 0}, NumberCase{"e5x", kRedo, 0},
        NumberCase{"E5E", kRedo, 0}, NumberCase{"+-1", kRedo, 0}, NumberCase{"-&H1", kRedo, 0},
        NumberCase{"&HG", kRedo, 0}, NumberCase{"&O8", kRedo, 0}, NumberCase{"&9", kRedo, 0},
        NumberCase{"&X1", kRedo, 0}, NumberCase{"99999x", kRedo, 0}),
    testing_support::SpeltOutBy<&NumberCase::typed>{});

// An expected text of "" and an expected nullopt are different results: the first is an accepted
// empty answer, the second a refused line.
struct TextCase {
  std::string typed;
  std::optional<std::string> text;  // nullopt: asked again
};

// The overload for the text rows, needed in this namespace for the same lookup. Quotes within the
// typed line are not escaped, so a typed "" is shown as four quotes.
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << '"' << c.typed << '"';
}

// A fixture of its own, because TestWithParam takes a single parameter type and the number rows
// have another.
class TextAnswerTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextAnswerTest, ReadsTheAnswer) {
  const TextCase& c = GetParam();
  // Comparing the optionals whole checks acceptance and text at once: nullopt equals only nullopt,
  // so a refused line cannot pass for an empty text.
  EXPECT_EQ(parse_text_answer(c.typed), c.text);
}

// Without an opening quote, blanks and tabs are dropped at both ends but kept inside: "New York
// City  " keeps its two inner blanks. A quote further in is an ordinary character, as in it"s. A
// comma spoils the line wherever it stands, even with nothing after it.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextAnswerTest,
    ::testing::Values(TextCase{"", ""}, TextCase{"   ", ""}, TextCase{" y ", "y"},
                      TextCase{"Y", "Y"}, TextCase{"\t yes", "yes"},
                      TextCase{"New York  City  ", "New York  City"}, TextCase{"it\"s", "it\"s"},
                      TextCase{"Y, N", std::nullopt}, TextCase{",", std::nullopt},
                      TextCase{"abc,", std::nullopt}),
    testing_support::SpeltOutBy<&TextCase::typed>{});

// A quote as the first character after any blanks starts a quoted text, which runs to the next
// quote and is taken as it stands, commas and blanks included. Without a closing quote it runs to
// the end of the line, so "no end, here " keeps its last blank. After the closing quote only
// blanks and tabs may follow; a letter, a comma or a second quoted text makes the answer one to
// ask again.
INSTANTIATE_TEST_SUITE_P(
    QuotedTexts, TextAnswerTest,
    ::testing::Values(TextCase{"\"Y, N\"", "Y, N"}, TextCase{"  \" padded \"  ", " padded "},
                      TextCase{"\"\"", ""}, TextCase{"\"no end, here ", "no end, here "},
                      TextCase{"\"a\" \t", "a"}, TextCase{"\"a\"b", std::nullopt},
                      TextCase{"\"a\",b", std::nullopt}, TextCase{"\"a\" \"b\"", std::nullopt}),
    testing_support::SpeltOutBy<&TextCase::typed>{});

}  // namespace
}  // namespace console
