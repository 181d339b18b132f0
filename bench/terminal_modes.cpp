// The mode strings, looked up with the curses library's terminfo functions.
#include "bench/terminal_modes.h"

#include <curses.h>
#include <term.h>

#include <stdexcept>

namespace bench {
namespace {

std::string capability(const char* name) {
  const char* text = tigetstr(name);
  if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return "";
  return text;
}

bool sent(std::string_view start, const std::string& text) {
  return !text.empty() && start.find(text) != std::string_view::npos;
}

// Whether a cursor shape (a parameter of Ss from 0 to 6) was set.
bool shape_sent(std::string_view start) {
  const std::string set = capability("Ss");
  if (set.empty()) return false;
  for (int shape = 0; shape <= 6; ++shape) {
    if (sent(start, tiparm(set.c_str(), shape))) return true;
  }
  return false;
}

}  // namespace

std::size_t give_back_bytes(const std::string& type, std::string_view start, std::string& which) {
  int error = 0;
  if (setupterm(type.c_str(), -1, &error) != OK) {
    throw std::runtime_error("no terminfo description of " + type);
  }
  struct Mode {
    const char* set;
    const char* given_back_by;
  };
  constexpr Mode kModes[] = {
      {"smcup", "rmcup"}, {"smkx", "rmkx"}, {"civis", "cnorm"}, {"setaf", "sgr0"}};
  std::size_t bytes = 0;
  for (const Mode& mode : kModes) {
    const std::string set = mode.set == std::string_view("setaf")
                                ? std::string(tiparm(capability("setaf").c_str(), 7))
                                : capability(mode.set);
    if (!sent(start, set)) continue;
    bytes += capability(mode.given_back_by).size();
    which += std::string(which.empty() ? "" : " ") + mode.given_back_by;
  }
  if (shape_sent(start)) {
    bytes += capability("Se").size();
    which += std::string(which.empty() ? "" : " ") + "Se";
  }
  del_curterm(cur_term);
  return bytes;
}

}  // namespace bench
