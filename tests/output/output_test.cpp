// Items, line ends and templates on the screen and on the printer: the number item form, the
// line fit rule, full lines, and the numeric and text fields of a template.
#include "output/output.h"

#include <gtest/gtest.h>

#include <string>

#include "output/printer.h"
#include "output/screen.h"
#include "support/failure_of.h"
#include "support/fakes.h"

namespace {

using console::Screen;
using console::write_template;
using console::write_text;
using testing_support::failure_of;
using testing_support::trimmed_row;

// A printer stream over a recording port, started up.
struct PrinterRig {
  testing_support::FakePrinterPort port;
  console::PrinterStream stream{port};
  PrinterRig() { stream.start_up(); }
};

TEST(NumberItem, HasASignPositionTheDigitsAndOneTrailingBlank) {
  struct Case {
    std::int16_t number;
    const char* item;
  };
  const Case cases[] = {{5, " 5 "},         {-5, "-5 "},         {0, " 0 "},  {12, " 12 "},
                        {32767, " 32767 "}, {-32768, "-32768 "}, {-1, "-1 "}, {100, " 100 "}};
  for (const Case& c : cases) EXPECT_EQ(console::number_item(c.number), c.item);
}

// Where an item starts, for a cursor column and an item length, on both screen widths.
TEST(LineFit, AnItemThatDoesNotFitOnANonEmptyLineStartsOnTheNext) {
  struct Case {
    int width, column;
    std::size_t length;
    int start_row, start_column;
  };
  const Case cases[] = {
      {80, 78, 3, 5, 78},  // " 5 " fits in the last three places
      {80, 79, 3, 6, 1},   // two places left: moved
      {80, 1, 80, 5, 1},   // a whole line fits an empty line
      {80, 1, 81, 5, 1},   // longer than a line: starts at column 1 and runs on
      {80, 10, 81, 6, 1},  // longer than a line on a used line: a line end first
      {80, 80, 1, 5, 80},  // one place left, one character
      {80, 80, 0, 5, 80},  // an empty item never moves
      {40, 38, 3, 5, 38}, {40, 39, 3, 6, 1}, {40, 1, 41, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "width " << c.width << " column " << c.column << " length " << c.length);
    Screen screen(c.width);
    screen.move_cursor(5, c.column);
    const std::string item(c.length, 'i');
    write_text(screen, item);
    // Counting back from the cursor finds where the item began.
    const int end = (screen.cursor_row() - 1) * c.width + screen.cursor_column() - 1;
    const int start = end - static_cast<int>(c.length);
    EXPECT_EQ(start / c.width + 1, c.start_row);
    EXPECT_EQ(start % c.width + 1, c.start_column);
    if (c.start_row == 6) {
      EXPECT_EQ(trimmed_row(screen, 5), "") << "nothing of the item is left on the first row";
    }
  }
}

TEST(LineFit, NumberItemsCountTheirTrailingBlank) {
  Screen screen;
  screen.move_cursor(5, 78);
  console::write_number(screen, 5);
  EXPECT_EQ(screen.row_text(5).substr(77), " 5 ");
  EXPECT_EQ(screen.cursor_row(), 6);
  EXPECT_EQ(screen.cursor_column(), 1);

  screen.move_cursor(8, 79);
  console::write_number(screen, 5, true);
  EXPECT_EQ(trimmed_row(screen, 8), "");
  EXPECT_EQ(trimmed_row(screen, 9), " 5");
  EXPECT_EQ(screen.cursor_row(), 10);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(LineFit, ItemsContinueTheLineUntilALineEnd) {
  Screen screen;
  write_text(screen, "Entry");
  console::write_number(screen, -12);
  write_text(screen, "done", true);
  write_text(screen, "next");
  EXPECT_EQ(trimmed_row(screen, 1), "Entry-12 done");
  EXPECT_EQ(trimmed_row(screen, 2), "next");
}

TEST(LineFit, AnEmptyTextWithALineEndWritesJustTheLineEnd) {
  Screen screen;
  screen.move_cursor(3, 20);
  write_text(screen, "", true);
  EXPECT_EQ(screen.cursor_row(), 4);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(trimmed_row(screen, 3), "");
}

TEST(FullLines, ALineEndAfterExactlyAFullScreenLineLeavesAnEmptyRow) {
  for (int width : {80, 40}) {
    Screen screen(width);
    const std::size_t full = static_cast<std::size_t>(width);
    write_text(screen, std::string(full, 'a'), true);
    write_text(screen, std::string(full - 1, 'b'), true);
    write_text(screen, "c");
    EXPECT_EQ(trimmed_row(screen, 1), std::string(full, 'a'));
    EXPECT_EQ(trimmed_row(screen, 2), "");
    EXPECT_EQ(trimmed_row(screen, 3), std::string(full - 1, 'b'));
    EXPECT_EQ(trimmed_row(screen, 4), "c");
  }
}

TEST(FullLines, ALineEndAfterExactlyEightyPrintedCharactersLeavesAnEmptyPrintedLine) {
  PrinterRig printer;
  write_text(printer.stream, std::string(80, 'a'), true);
  write_text(printer.stream, std::string(79, 'b'), true);
  EXPECT_EQ(printer.port.bytes, std::string(80, 'a') + "\r\n\r\n" + std::string(79, 'b') + "\r\n");
}

TEST(LineFit, ThePrinterLineUsesTheColumnCounter) {
  PrinterRig printer;
  write_text(printer.stream, std::string(77, '.'));
  console::write_number(printer.stream, 5);  // 77 + 3 = 80: fits, then the full line ends
  write_text(printer.stream, std::string(78, '.'));
  console::write_number(printer.stream, 7);  // two places left: moved to a new line
  EXPECT_EQ(printer.port.bytes,
            std::string(77, '.') + " 5 \r\n" + std::string(78, '.') + "\r\n 7 ");
  EXPECT_EQ(printer.stream.used(), 3);
}

TEST(Template, NumericFieldsAreRightAlignedOrMarkedWhenTooWide) {
  struct Case {
    const char* layout;
    std::int16_t number;
    const char* shown;
  };
  const Case cases[] = {
      {"##", 7, " 7"},  {"##", 23, "23"},      {"##", 60, "60"},          {"##", -5, "-5"},
      {"##", 0, " 0"},  {"##", 100, "%100"},   {"##", -10, "%-10"},       {"#", 9, "9"},
      {"#", -1, "%-1"}, {"####", -32, " -32"}, {"##", -32768, "%-32768"}, {"#####", 32767, "32767"},
  };
  for (const Case& c : cases) {
    PrinterRig printer;  // the printer shows every character sent, blanks included
    write_template(printer.stream, c.layout, {c.number});
    EXPECT_EQ(printer.port.bytes, c.shown) << c.layout << " " << c.number;
  }
}

TEST(Template, TextFieldsAreCutOrPaddedToTheirWidth) {
  struct Case {
    const char* layout;
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"\\              \\", "ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOP"},
      {"\\              \\", "abc", "abc             "},
      {"\\              \\", "exactly sixteen!", "exactly sixteen!"},
      {"\\              \\", "", "                "},
      {"\\ \\", "abcd", "abc"},
      {"\\\\", "abcd", "ab"},
  };
  for (const Case& c : cases) {
    PrinterRig printer;  // the printer shows trailing blanks as they are sent
    write_template(printer.stream, c.layout, {std::string_view(c.text)});
    EXPECT_EQ(printer.port.bytes, c.shown) << c.layout << " " << c.text;
  }
}

// The three layouts the program writes its entry numbers and names through.
TEST(Template, TheProgramsLayoutsWriteTheirFixedWidths) {
  struct Case {
    const char* layout;
    bool with_name;
    const char* shown;
  };
  const Case cases[] = {
      {"##", false, " 7"},
      {"## \\              \\", true, " 7 A LONG NAME FOR "},
      {" ## \\              \\", true, "  7 A LONG NAME FOR "},
  };
  const std::string_view name = "A LONG NAME FOR THE GRID";
  for (const Case& c : cases) {
    PrinterRig printer;
    if (c.with_name) {
      write_template(printer.stream, c.layout, {std::int16_t{7}, name});
    } else {
      write_template(printer.stream, c.layout, {std::int16_t{7}});
    }
    EXPECT_EQ(printer.port.bytes, c.shown) << c.layout;
  }
  PrinterRig printer;
  write_template(printer.stream, "## \\              \\", {std::int16_t{60}, "Bob"});
  EXPECT_EQ(printer.port.bytes.size(), 19u);
  write_template(printer.stream, " ## \\              \\", {std::int16_t{1}, "Bob"});
  EXPECT_EQ(printer.port.bytes, "60 Bob               1 Bob             ");
}

TEST(Template, LiteralTextGoesOutAroundEachValue) {
  struct Case {
    const char* layout;
    std::initializer_list<console::TemplateValue> values;
    const char* shown;
  };
  const Case cases[] = {
      {"<##>", {std::int16_t{1}}, "< 1>"},
      {"No.## of 60", {std::int16_t{12}}, "No.12 of 60"},
      {"<##>", {}, ""},  // the leading literal waits for the first value
      {"## and ##.", {std::int16_t{1}}, " 1 and "},
      {"## and ##.", {std::int16_t{1}, std::int16_t{2}}, " 1 and  2."},
      // more values than fields: the template starts again
      {"<##>", {std::int16_t{1}, std::int16_t{2}, std::int16_t{3}}, "< 1>< 2>< 3>"},
      {"##,", {std::int16_t{1}, std::int16_t{-2}}, " 1,-2,"},
      // a backslash that opens no text field is literal
      {"a\\b##\\", {std::int16_t{5}}, "a\\b 5\\"},
      {"\\x\\##", {std::int16_t{5}}, "\\x\\ 5"},
      {"## \\", {std::int16_t{5}}, " 5 \\"},
  };
  for (const Case& c : cases) {
    PrinterRig printer;
    write_template(printer.stream, c.layout, c.values);
    EXPECT_EQ(printer.port.bytes, c.shown) << c.layout;
  }
}

TEST(Template, AValueOfTheWrongKindIsATypeMismatch) {
  struct Case {
    const char* layout;
    std::initializer_list<console::TemplateValue> values;
    const char* written_before;
  };
  const Case cases[] = {
      {"##", {std::string_view("7")}, ""},
      {"\\  \\", {std::int16_t{7}}, ""},
      {"## \\  \\!", {std::int16_t{7}, std::int16_t{8}}, " 7 "},
      {"## \\  \\!", {std::string_view("x"), std::string_view("y")}, ""},
  };
  for (const Case& c : cases) {
    PrinterRig printer;
    EXPECT_EQ(failure_of([&] { write_template(printer.stream, c.layout, c.values); }), 13)
        << c.layout;
    EXPECT_EQ(printer.port.bytes, c.written_before) << c.layout;
  }
}

TEST(Template, ALayoutWithoutAnyFieldIsAnIllegalFunctionCall) {
  for (const char* layout : {"", "abc", "\\x\\", "\\", "% -"}) {
    PrinterRig printer;
    EXPECT_EQ(failure_of([&] { write_template(printer.stream, layout, {std::int16_t{1}}); }), 5)
        << layout;
    EXPECT_EQ(printer.port.bytes, "");
  }
}

TEST(Template, NoLineFitAndNoLineEnd) {
  Screen screen;
  screen.move_cursor(4, 79);
  write_template(screen, "## \\              \\", {std::int16_t{7}, "name"});
  EXPECT_EQ(screen.row_text(4).substr(78), " 7");
  EXPECT_EQ(screen.row_text(5).substr(0, 17), " name            ");
  EXPECT_EQ(screen.cursor_row(), 5);
  EXPECT_EQ(screen.cursor_column(), 18);
}

}  // namespace
