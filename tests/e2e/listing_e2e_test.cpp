// The printed listing through the real program in a pseudo-terminal: the exact bytes that reach
// a print file, two listings in one run, and the printer failures with and without a failure
// handler in force.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "directory_file.h"
#include "entry_images.h"
#include "menu_screen.h"
#include "pty_session.h"
#include "support/same_directory.h"

using testing_support::same_directory;

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kLineEnd = "\r\n";
const std::string kTitle = "===DIALING DIRECTORY===";
const std::string kHeading =
    "   Name" + std::string(29, ' ') + "Phone #   Comm Param  Echo Mesg Strip Pace ";

std::string two_digits(int number) {
  return (number < 10 ? " " : "") + std::to_string(number);
}

std::string strip_piece(std::int16_t strip) {
  if (strip == 0) return " N ";
  return (strip < 0 ? "-" : " ") + std::to_string(std::abs(strip)) + " ";
}

std::string pace_piece(std::int16_t pace, const std::string& pace_chars) {
  return pace == 0 ? "  N" : "p=" + pace_chars;
}

// Characters the printer counts as columns: codes below 32 are sent but take no place.
int printed_columns(const std::string& line) {
  return static_cast<int>(std::count_if(
      line.begin(), line.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 32; }));
}

// Entry n's printed line, read from its record image at the field offsets of the record.
std::string listing_line(int entry, const std::string& image) {
  const std::string line =
      two_digits(entry) + "-" + image.substr(0, 24) + "  " + image.substr(24 + 36 - 14, 14) +
      "   " + image.substr(62, 4) + "-" + image[66] + "-" + image[67] + "-" + image[68] + "    " +
      image[69] + "    " + image[70] + "   " +
      strip_piece(read_little_endian(image.substr(71, 2))) + "  " +
      pace_piece(read_little_endian(image.substr(102, 2)), image.substr(99, 3));
  const int columns = printed_columns(line);
  EXPECT_LE(columns, 80) << "the fixture makes a line the printer would break";
  // A line of exactly 80 columns is ended by the printer itself, so its line end prints an
  // empty line after it.
  return line + kLineEnd + (columns == 80 ? kLineEnd : "");
}

std::string expected_listing(const std::string& directory) {
  std::string listing = kTitle + kLineEnd + kHeading + kLineEnd;
  for (int entry = 1; entry <= 60; ++entry) {
    listing += listing_line(entry, entry_image(directory, entry));
  }
  return listing;
}

// Names the first byte where two printed outputs part, with the lines around it.
::testing::AssertionResult same_printout(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto [at, ignored] =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const std::size_t offset = static_cast<std::size_t>(at - actual.begin());
  const std::size_t from = offset < 100 ? 0 : offset - 100;
  return ::testing::AssertionFailure()
         << "printed " << actual.size() << " bytes, expected " << expected.size()
         << "; first difference at byte " << offset << "\nprinted:  \"" << actual.substr(from, 200)
         << "\"\nexpected: \"" << expected.substr(from, 200) << "\"";
}

std::string name_only(const std::string& name) {
  return left_justified(name, kNameBytes) + std::string(kImageBytes - kNameBytes, '\0');
}

// Named entries of several kinds, both blank-entry templates, and bare dashes with zero bytes.
std::string listing_fixture() {
  const std::map<int, std::string> entries = {
      {1, image_of({"Alpha Mail Service", "9,1-800-555-0100", 16, "2400", "N81YN", 0, "field26",
                    "abc", 0})},
      {2, image_of({"Bravo", "555-0199", 8, "9600", "E71NY", 1, "", "^ M", 5})},
      {3, kBlank1200},
      {4, kBlank300},
      {5, image_of({"Echo", "555-0500", 8, "1200", "N81NN", 12, "", "xyz", 3})},
      {6, image_of({"Foxtrot", "555-0600", 8, "300", "E71NN", -7, "", "", 0})},
      {7, image_of({"Golf\x07 bell \x0C feed", "555-0700", 8, "2400", "N81NN", 0, "", "", 0})},
  };
  std::string file(kDirectoryBytes, '\0');
  file.replace(0, 10, "INITIALIII");
  for (int entry = 1; entry <= 60; ++entry) {
    const auto found = entries.find(entry);
    put_entry(file, entry, found != entries.end() ? found->second : name_only("-----"),
              std::string(kTrailingBytes, 'T'));
  }
  return file;
}

std::uintmax_t size_of(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

// Chooses the listing and waits until it has printed `printed_size` bytes in all and the menu
// is back waiting at its prompt.
::testing::AssertionResult print_listing(PtySession& session, const fs::path& printed,
                                         std::uintmax_t printed_size) {
  if (!wait_for_selection_prompt(session)) return wait_for_selection_prompt(session);
  session.send("2");
  if (!session.wait_for_cursor(kPromptRow, kAnswerColumn + 1)) {
    return ::testing::AssertionFailure() << "no echo of the choice\n" << session.screen_dump();
  }
  session.send(keys::kEnter);
  if (!session.wait_for([&] {
        return size_of(printed) == printed_size && session.cursor().row == kPromptRow &&
               session.cursor().column == kAnswerColumn;
      })) {
    return ::testing::AssertionFailure()
           << "printed " << size_of(printed) << " bytes of " << printed_size << "\n"
           << session.screen_dump();
  }
  return ::testing::AssertionSuccess();
}

class ListingToFile : public ::testing::Test {
 protected:
  ListingToFile() { write_file(workspace_.directory_file(), directory_); }

  PtyOptions options() const {
    PtyOptions chosen;
    chosen.directory = workspace_.path();
    chosen.arguments = {"--printer=" + printed().string()};
    return chosen;
  }
  fs::path printed() const { return workspace_.path() / "printed.txt"; }

  Workspace workspace_;
  const std::string directory_ = listing_fixture();
  const std::string listing_ = expected_listing(directory_);
};

TEST_F(ListingToFile, PrintsTitleHeadingAndSixtyEntryLinesExactly) {
  // The layout pieces of the blank-entry lines, spelled out piece by piece.
  const std::string blank_tail = "-1    N    N   " + std::string(" N ") + "  " + "  N";
  EXPECT_EQ(listing_line(3, kBlank1200),
            " 3-" + std::string(24, '-') + "  - --- --- ----   1200-N-8" + blank_tail + kLineEnd);
  EXPECT_EQ(listing_line(4, kBlank300),
            " 4-" + std::string(24, '-') + "  - --- --- ----    300-E-7" + blank_tail + kLineEnd);
  EXPECT_EQ(listing_line(3, kBlank1200).size(), 77 + kLineEnd.size());
  EXPECT_EQ(kHeading.size(), 79u);
  EXPECT_EQ(kHeading.find("Pace"), 74u);
  const std::string alpha = listing_line(1, entry_image(directory_, 1));
  EXPECT_EQ(alpha, " 1-Alpha Mail Service        1-800-555-0100   2400-N-8-1    Y    N    N     N" +
                       kLineEnd);

  PtySession session(options());
  ASSERT_TRUE(print_listing(session, printed(), listing_.size()));
  // Nothing on the screen: the menu stands as it was, with the choice typed.
  EXPECT_EQ(session.row(2), std::string(14, ' ') + std::string(kFirstMenu[0].text));
  EXPECT_EQ(session.row(kPromptRow), std::string(20, ' ') + "Enter Selection: 2");
  for (int row = 15; row <= 25; ++row) EXPECT_EQ(session.row(row), "") << "row " << row;
  session.send("0\r");
  ASSERT_TRUE(ended_cleanly(session));

  EXPECT_TRUE(same_printout(read_file(printed()), listing_));
  EXPECT_TRUE(same_directory(read_file(workspace_.directory_file()), directory_));
}

TEST_F(ListingToFile, TwoListingsFollowEachOtherWithoutAPageBreak) {
  PtySession session(options());
  ASSERT_TRUE(print_listing(session, printed(), listing_.size()));
  ASSERT_TRUE(print_listing(session, printed(), 2 * listing_.size()));
  session.send("0\r");
  ASSERT_TRUE(ended_cleanly(session));
  EXPECT_TRUE(same_printout(read_file(printed()), listing_ + listing_));
}

// Started elsewhere with -C, the program works in the folder named: it reads the directory
// there, and a relative print file is made there too.
TEST_F(ListingToFile, WorksInTheFolderTheDirectoryOptionNames) {
  PtyOptions elsewhere;  // a fresh folder of its own, without a KORVENT.DIR
  elsewhere.arguments = {"-C", workspace_.path().string(), "--printer", "printed.txt"};
  PtySession session(elsewhere);
  ASSERT_TRUE(print_listing(session, printed(), listing_.size()));
  session.send("0\r");
  ASSERT_TRUE(ended_cleanly(session));
  EXPECT_TRUE(same_printout(read_file(printed()), listing_));
}

struct PrinterFailureCase {
  const char* name;
  const char* destination;
  const char* report;
  const char* account;  // the line on standard error
};

class PrinterFailureWithoutHandler : public ::testing::TestWithParam<PrinterFailureCase> {};

// With no failure handler in force the failure is reported with the listing's label between
// two empty rows; the program ends with status 1 and its account on standard error.
TEST_P(PrinterFailureWithoutHandler, IsReportedWithTheListingsLabel) {
  const std::string destination = GetParam().destination;
  if (destination.front() == '/' && !fs::exists(destination)) GTEST_SKIP() << "no " << destination;
  PtyOptions options;
  options.arguments = {"--printer=" + destination};
  PtySession session(options);
  write_file(session.directory() / "KORVENT.DIR", listing_fixture());
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send("2\r");
  ASSERT_TRUE(ended_failing(session, GetParam().account));
  EXPECT_EQ(session.row(15), "") << session.screen_dump();
  EXPECT_EQ(session.row(16), GetParam().report) << session.screen_dump();
  EXPECT_EQ(session.row(17), "") << session.screen_dump();
  EXPECT_EQ(session.cursor().row, 18);
  EXPECT_TRUE(same_directory(read_file(session.directory() / "KORVENT.DIR"), listing_fixture()));
}

INSTANTIATE_TEST_SUITE_P(
    Printers, PrinterFailureWithoutHandler,
    ::testing::Values(
        PrinterFailureCase{
            "Full", "/dev/full", "Out of Paper in line 6000",
            "nothing was printed: /dev/full: out of paper (No space left on device)"},
        PrinterFailureCase{"None", "none", "Device Unavailable in line 6000",
                           "nothing was printed: no printer: --printer=none: printing is turned "
                           "off"}),
    [](const ::testing::TestParamInfo<PrinterFailureCase>& param_info) {
      return param_info.param.name;
    });

struct HandlerCase {
  const char* name;
  const char* choice;  // the operation that puts its handler in force
  const char* reply;   // typed at its question
};

class PrinterFailureAfterHandler : public ::testing::TestWithParam<HandlerCase> {};

// Once a move or a confirmed sort has put its handler in force, the listing's failure ends the
// program silently: nothing is added to the screen, and only standard error tells it.
TEST_P(PrinterFailureAfterHandler, EndsSilently) {
  PtyOptions options;
  options.arguments = {"--printer=none"};
  PtySession session(options);
  write_file(session.directory() / "KORVENT.DIR", initialised_directory({"Alpha", "Bravo"}));
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send(GetParam().choice);
  session.send(keys::kEnter);
  ASSERT_TRUE(session.wait_for([&] { return session.cursor().row > kPromptRow; }))
      << session.screen_dump();
  session.send(GetParam().reply);
  session.send(keys::kEnter);
  ASSERT_TRUE(session.wait_for([&] {
    return session.cursor().row == kPromptRow && session.cursor().column == kAnswerColumn &&
           session.text(5, 21, 3) == "<0>";
  })) << session.screen_dump();
  std::vector<std::string> rows_before;
  for (int row = 15; row <= 25; ++row) rows_before.push_back(session.row(row));

  session.send("2\r");
  ASSERT_TRUE(ended_failing(session,
                            "nothing was printed: no printer: --printer=none: printing is turned "
                            "off"));
  for (int row = 15; row <= 25; ++row) {
    EXPECT_EQ(session.row(row), rows_before[static_cast<std::size_t>(row - 15)])
        << "row " << row << "\n"
        << session.screen_dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Handlers, PrinterFailureAfterHandler,
                         ::testing::Values(HandlerCase{"AfterMove", "1", ""},
                                           HandlerCase{"AfterSort", "3", "y"}),
                         [](const ::testing::TestParamInfo<HandlerCase>& param_info) {
                           return param_info.param.name;
                         });

}  // namespace
}  // namespace e2e
