// Whether the screen of a line width fits a terminal, and the line shown when it does not.
#include "terminal/size_notice.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

struct FitCase {
  // Becomes the test's name suffix through the generator below, so it must be unique and hold only
  // letters, digits or underscores.
  const char* name;
  int line_width;
  // Rows come first, then columns: {24, 80} is 24 rows of 80 columns.
  TerminalSize present;
  bool fits;
};

class ScreenFits : public ::testing::TestWithParam<FitCase> {};

TEST_P(ScreenFits, WhenTheTerminalHasTheModesColumnsAndTwentyFourRows) {
  EXPECT_EQ(fits(GetParam().present, needed_size(GetParam().line_width)), GetParam().fits);
}

// Each limit is tried from both sides: 80 columns fit and 79 do not, 24 rows fit and 23 do not,
// whatever room the other dimension has.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ScreenFits,
    ::testing::Values(FitCase{"EightyByTwentyFour", 80, {24, 80}, true},
                      FitCase{"LargerEverywhere", 80, {50, 132}, true},
                      FitCase{"OneColumnShort", 80, {25, 79}, false},
                      FitCase{"OneRowShort", 80, {23, 80}, false},
                      FitCase{"FortyColumnModeInFortyColumns", 40, {24, 40}, true},
                      FitCase{"FortyColumnModeInThirtyNine", 40, {30, 39}, false},
                      FitCase{"FortyColumnModeInTwentyThreeRows", 40, {23, 60}, false}),
    [](const ::testing::TestParamInfo<FitCase>& param_info) { return param_info.param.name; });

TEST(SizeNotice, SaysTheSizeNeededAndTheSizeThereColumnsFirst) {
  EXPECT_EQ(size_notice(needed_size(80), {20, 60}),
            "korvent-reorg needs 80x24, the terminal is 60x20");
  // The full line is exactly 48 characters, so 48 columns is the narrowest terminal that still
  // gets it.
  EXPECT_EQ(size_notice(needed_size(80), {10, 48}),
            "korvent-reorg needs 80x24, the terminal is 48x10");
}

TEST(SizeNotice, TooNarrowForTheWholeLineKeepsTheSizes) {
  EXPECT_EQ(size_notice(needed_size(40), {24, 39}), "needs 40x24, the terminal is 39x24");
  // One column less than the full line needs, so the program's name is dropped, leaving 34
  // characters.
  EXPECT_EQ(size_notice(needed_size(80), {10, 47}), "needs 80x24, the terminal is 47x10");
}

}  // namespace
}  // namespace platform
