// Code page 437 on the real terminal: the bytes of stored names show as their pictures on a
// UTF-8 terminal, as ASCII stand-ins without one, and stay on the terminal after the end.
#include <gtest/gtest.h>

#include <string>

#include "directory_file.h"
#include "menu_screen.h"
#include "pty_session.h"

namespace e2e {
namespace {

// A smiling face, e acute, a double box top, the house of 127, two shades.
constexpr std::string_view kStoredName = "\x01\x82\xC9\xCD\xBB\x7F\xB0\xDB";

struct PictureCase {
  const char* name;
  const char* locale;
  std::string_view shown;  // the name's first cells in the grid
};

class StoredPictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(StoredPictures, ShowInTheEntryGridAndStayAfterTheEnd) {
  PtyOptions options;
  options.locale = GetParam().locale;
  PtySession session(options);
  write_file(session.directory() / "KORVENT.DIR",
             initialised_directory({std::string(kStoredName)}));
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send("1\r");
  // Grid line 1 holds entry 1's name from column 4.
  ASSERT_TRUE(session.wait_for_text(1, 4, GetParam().shown)) << session.screen_dump();
  ASSERT_TRUE(session.wait_for_text(16, 1, "Enter number (1-60)")) << session.screen_dump();
  session.send(keys::kCtrlC);  // the Break at the question: nothing is written
  ASSERT_TRUE(ended_cleanly(session));
  EXPECT_EQ(session.text(1, 4, 8), GetParam().shown) << session.screen_dump();
  EXPECT_EQ(session.row(17), "*Break*") << session.screen_dump();
}

INSTANTIATE_TEST_SUITE_P(
    Locales, StoredPictures,
    ::testing::Values(PictureCase{"Utf8", "C.UTF-8",
                                  "\u263A\u00E9\u2554\u2550\u2557\u2302\u2591\u2588"},
                      PictureCase{"Ascii", "C", "oe+=+^##"}),
    [](const ::testing::TestParamInfo<PictureCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace e2e
