// Terminfo look-ups and control strings.
#include "rendering/terminfo.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace platform::terminfo {
namespace {

// tputs writes through a function of one character; this collects them.
std::string* g_sink = nullptr;
int collect(int ch) {
  g_sink->push_back(static_cast<char>(ch));
  return ch;
}

// A control with its padding (a delay written "$<5>") dealt with by tputs; one without any is
// what tputs would write, character for character.
std::string padded(const char* text) {
  std::string out;
  if (text == nullptr) {
    return out;
  }
  if (std::strstr(text, "$<") == nullptr) return text;
  g_sink = &out;
  tputs(text, 1, collect);
  g_sink = nullptr;
  return out;
}

// An extended capability of the description (a name the terminal type adds, as the cursor
// keys with Ctrl or the cursor's style), among the extended names the description holds: the
// header shows them for reading, extended strings last among the strings. Empty when the
// description has no extended string of that name.
std::optional<const char*> extended_string(const char* name) {
  const int names_before = CUR ext_Booleans + CUR ext_Numbers;
  const int first = CUR num_Strings - CUR ext_Strings;
  for (int i = 0; i < CUR ext_Strings; ++i) {
    const char* stored_name = CUR ext_Names[names_before + i];
    // Most names differ in their first two characters (the keys' names all begin with 'k').
    if (stored_name[0] == name[0] && stored_name[1] == name[1] &&
        std::strcmp(stored_name, name) == 0) {
      return CUR Strings[first + i];
    }
  }
  return std::nullopt;
}

// The string capabilities the program asks for, read where the description keeps them. The
// library's look-up by name builds its table of all the names at its first use, some 22,000
// instructions, and a run that only reads the description by position never pays for it.
// Empty for a name the description does not show this way.
std::optional<const char*> stored_string(const char* name) {
  if (cur_term == nullptr) return std::nullopt;
  const std::string_view wanted(name);
  if (wanted == "cnorm") return cursor_normal;
  if (wanted == "civis") return cursor_invisible;
  if (wanted == "cvvis") return cursor_visible;
  if (wanted == "cup") return cursor_address;
  if (wanted == "clear") return clear_screen;
  if (wanted == "ed") return clr_eos;
  if (wanted == "sgr0") return exit_attribute_mode;
  if (wanted == "rmcup") return exit_ca_mode;
  if (wanted == "smcup") return enter_ca_mode;
  if (wanted == "setaf") return set_a_foreground;
  if (wanted == "setab") return set_a_background;
  return extended_string(name);
}

}  // namespace

const char* string_capability(const char* name) {
  const std::optional<const char*> stored = stored_string(name);
  const char* value = stored ? *stored : tigetstr(name);
  // tigetstr's answer for a name that is no string capability
  const auto* not_a_string =
      reinterpret_cast<const char*>(-1);  // NOLINT(performance-no-int-to-ptr)
  if (value == nullptr || value == not_a_string) return nullptr;
  return value;
}

bool flag(const char* name) {
  if (cur_term != nullptr && std::string_view(name) == "bce") return back_color_erase;
  return tigetflag(name) > 0;
}

void described_size(int* rows_out, int* columns_out) {
  *rows_out = cur_term == nullptr ? 0 : std::max(0, static_cast<int>(lines));
  *columns_out = cur_term == nullptr ? 0 : std::max(0, static_cast<int>(columns));
}

std::string control(const char* name) {
  return padded(string_capability(name));
}

std::string control(const char* name, int p1) {
  const char* text = string_capability(name);
  // tiparm's result sits in a buffer the library reuses; padded copies it out at once.
  return text == nullptr ? std::string() : padded(tiparm(text, p1));
}

std::string control(const char* name, int p1, int p2) {
  const char* text = string_capability(name);
  return text == nullptr ? std::string() : padded(tiparm(text, p1, p2));
}

}  // namespace platform::terminfo
