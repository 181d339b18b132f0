// The terminal's description as the program reads it, against the library's own look-up by name
// and its own writing of a control (tputs), for the capabilities the program asks for and a few
// it does not, on terminal types of every kind the database holds, some with padding.
#include "rendering/terminfo.h"

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace platform {
namespace {

std::optional<std::string> text_of(const char* value) {
  const auto* not_a_string =
      reinterpret_cast<const char*>(-1);  // NOLINT(performance-no-int-to-ptr)
  if (value == nullptr || value == not_a_string) return std::nullopt;
  return std::string(value);
}

// What tputs writes for the capability, its padding dealt with.
std::string* g_written = nullptr;
int write_one(int character) {
  g_written->push_back(static_cast<char>(character));
  return character;
}
std::string written_by_tputs(const char* name) {
  std::string written;
  const std::optional<std::string> value = text_of(tigetstr(name));
  if (!value) return written;
  g_written = &written;
  tputs(value->c_str(), 1, write_one);
  g_written = nullptr;
  return written;
}

TEST(Terminfo, CapabilitiesAndControlsAreTheLibrarysOwn) {
  const int null_device = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(null_device, 0);
  int types_read = 0;
  for (const char* type : {"xterm-256color", "xterm", "linux", "screen", "screen-256color-bce",
                           "tmux-256color", "rxvt-unicode", "vt100", "vt52", "ansi", "dumb"}) {
    int error = 0;
    if (setupterm(type, null_device, &error) != OK) continue;
    ++types_read;
    for (const char* name :
         {"cnorm", "civis", "cvvis", "cup", "clear", "ed",    "sgr0",        "rmcup",
          "smcup", "setaf", "setab", "Ss",  "Se",    "kLFT5", "kRIT5",       "kUP5",
          "kDN5",  "kHOM5", "kEND5", "el",  "kcub1", "AX",    "no-such-name"}) {
      EXPECT_EQ(text_of(terminfo::string_capability(name)), text_of(tigetstr(name)))
          << type << ": " << name;
    }
    EXPECT_EQ(terminfo::flag("bce"), tigetflag("bce") > 0) << type;
    for (const char* name : {"cnorm", "civis", "cvvis", "clear", "ed", "el", "sgr0", "rmcup"}) {
      EXPECT_EQ(terminfo::control(name), written_by_tputs(name)) << type << ": " << name;
    }
    del_curterm(cur_term);
  }
  ::close(null_device);
  EXPECT_GE(types_read, 3);  // the database of the test machine holds these types
}

}  // namespace
}  // namespace platform
