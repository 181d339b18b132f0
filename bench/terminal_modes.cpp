// The mode strings, looked up with the curses library's terminfo functions.
#include "bench/terminal_modes.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace bench {
namespace {

// Reads from the terminal description that setupterm loaded last, so one must be loaded first.
// tigetstr gives null for an absent capability and -1 for a name that is no string capability;
// both become an empty string, the one case callers have to test. The returned copy outlives
// del_curterm.
std::string capability(const char* name) {
  const char* text = tigetstr(name);
  if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return "";
  return text;
}

// An empty search text is found at position 0 of anything, so without the first test an absent
// capability would count as sent.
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

// The control sequences of `text` one by one: a CSI with its parameters and final byte, another
// escape with the byte after it, or a single byte.
std::vector<std::string> control_sequences(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at + 1;
    // For ESC [ ? 1 2 l the scan passes the parameters, all below 0x40, stops at the l and takes
    // it in: six bytes, and the next sequence starts after them.
    if (text[at] == '\x1b' && end < text.size() && text[end] == '[') {
      ++end;
      while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7e)) ++end;
      ++end;
    } else if (text[at] == '\x1b' && end < text.size()) {
      ++end;
    }
    // A CSI cut off before its final byte leaves `end` one past the text; this pulls it back.
    end = std::min(end, text.size());
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

// A private mode set or reset ("ESC [ ? 12 l") that `hiding` does not touch: it lasts.
bool lasts_beside(const std::string& sequence, const std::string& hiding) {
  // Five bytes is the shortest such sequence: ESC, [, ?, one digit and the final letter.
  if (!sequence.starts_with("\x1b[?") || sequence.size() < 5) return false;
  const char final = sequence.back();
  if (final != 'h' && final != 'l') return false;
  // The final letter is dropped so that a mode counts as touched whether `hiding` sets or resets
  // it.
  const std::string mode = sequence.substr(0, sequence.size() - 1);
  return hiding.find(mode + 'h') == std::string::npos &&
         hiding.find(mode + 'l') == std::string::npos;
}

}  // namespace

StepControls step_controls(const std::string& type) {
  int error = 0;
  // With an error pointer given, setupterm returns on failure instead of ending the process.
  if (setupterm(type.c_str(), -1, &error) != OK) {
    throw std::runtime_error("no terminfo description of " + type);
  }
  const std::string hide = capability("civis");
  StepControls bytes{hide.size(), 0, capability("bel").size()};
  for (const std::string& sequence : control_sequences(capability("cnorm"))) {
    // With cnorm as ESC[?12l ESC[?25h and civis as ESC[?25l, mode 12 is left out and mode 25
    // counted, which makes 6 bytes.
    if (!lasts_beside(sequence, hide)) bytes.show_again += sequence.size();
  }
  del_curterm(cur_term);
  return bytes;
}

std::string controls_among(const std::string& type, std::string_view bytes, int rows,
                           std::size_t& counted) {
  int error = 0;
  if (setupterm(type.c_str(), -1, &error) != OK) {
    throw std::runtime_error("no terminfo description of " + type);
  }
  struct Control {
    std::string name;
    std::string text;
  };
  std::vector<Control> controls;
  for (const char* name : {"smcup", "sgr0", "rmir", "smam", "smkx", "clear", "cnorm", "civis"}) {
    controls.push_back({name, capability(name)});
  }
  const std::string region = capability("csr");
  // Rows count from 0 in csr, so 25 rows give the region 0 to 24.
  if (!region.empty()) controls.push_back({"csr", tiparm(region.c_str(), 0, rows - 1)});
  const std::string foreground = capability("setaf");
  const std::string background = capability("setab");
  // Only foreground 7 and background 0 are looked for; other colours stay out of the account.
  if (!foreground.empty()) controls.push_back({"setaf", tiparm(foreground.c_str(), 7)});
  if (!background.empty()) controls.push_back({"setab", tiparm(background.c_str(), 0)});
  const std::string shape = capability("Ss");
  for (int style = 0; style <= 6 && !shape.empty(); ++style) {
    controls.push_back({"Ss", tiparm(shape.c_str(), style)});
  }
  struct Found {
    std::size_t first_at;
    std::string entry;
  };
  std::vector<Found> found;
  counted = 0;
  for (const Control& control : controls) {
    // An empty text would match without moving the search on, and the loop below would never end.
    if (control.text.empty()) continue;
    std::size_t total = 0;
    for (std::size_t at = bytes.find(control.text); at != std::string_view::npos;
         at = bytes.find(control.text, at + control.text.size())) {
      total += control.text.size();
    }
    if (total == 0) continue;
    found.push_back({bytes.find(control.text), control.name + " " + std::to_string(total)});
    counted += total;
  }
  del_curterm(cur_term);
  // Entries follow the order in which the controls first appear in `bytes`, not the order of the
  // lookups above.
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.first_at < b.first_at; });
  std::string account;
  for (const Found& each : found) account += (account.empty() ? "" : ", ") + each.entry;
  return account;
}

// Names are appended to `which`, separated by spaces, and text already there is kept; the caller
// passes an empty string to get this call's names alone.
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
    // setaf takes a parameter, so it is expanded with colour 7 before the search; sgr0 is
    // therefore counted only if `start` set that very colour.
    const std::string set = mode.set == std::string_view("setaf")
                                ? std::string(tiparm(capability("setaf").c_str(), 7))
                                : capability(mode.set);
    if (!sent(start, set)) continue;
    bytes += capability(mode.given_back_by).size();
    which += std::string(which.empty() ? "" : " ") + mode.given_back_by;
  }
  // The shape stands outside the table because Ss has seven possible expansions; Se is added once,
  // however many of them were sent.
  if (shape_sent(start)) {
    bytes += capability("Se").size();
    which += std::string(which.empty() ? "" : " ") + "Se";
  }
  del_curterm(cur_term);
  return bytes;
}

}  // namespace bench
