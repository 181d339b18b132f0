// Terminfo look-ups and control strings.
#include "rendering/terminfo.h"

#include <curses.h>
#include <term.h>

#include <algorithm>

namespace platform::terminfo {
namespace {

// tputs writes through a function of one character; this collects them.
std::string* g_sink = nullptr;
int collect(int ch) {
  g_sink->push_back(static_cast<char>(ch));
  return ch;
}

std::string padded(const char* text) {
  std::string out;
  if (text == nullptr) {
    return out;
  }
  // The tputs callback takes no context argument, so it finds its target through this global, set
  // for the length of the call; two threads must not be here at once.
  g_sink = &out;
  tputs(text, 1, collect);
  g_sink = nullptr;
  return out;
}

}  // namespace

const char* string_capability(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr's answer for a name that is no string capability
  const auto* not_a_string =
      reinterpret_cast<const char*>(-1);  // NOLINT(performance-no-int-to-ptr)
  if (value == nullptr || value == not_a_string) return nullptr;
  return value;
}

bool flag(const char* name) {
  // tigetflag gives -1 for a name that is no boolean capability and 0 for an absent one; both
  // become false.
  return tigetflag(name) > 0;
}

TypeCheck check_type(int fd, int* rows_out, int* columns_out) {
  int error = 0;
  // Given an error pointer, setupterm returns on failure instead of exiting; the sizes are then
  // left unset.
  if (setupterm(nullptr, fd, &error) != OK) {
    return TypeCheck::Unknown;
  }
  const bool addressable = string_capability("cup") != nullptr;
  *rows_out = std::max(0, tigetnum("lines"));
  *columns_out = std::max(0, tigetnum("cols"));
  // Frees the description and its strings, so every look-up has to come before this.
  del_curterm(cur_term);
  return addressable ? TypeCheck::Usable : TypeCheck::NoCursorAddressing;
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
