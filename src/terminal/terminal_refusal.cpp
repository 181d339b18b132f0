// The refusal check: a terminal, a known type that can move the cursor, at least 40 x 24.
#include "terminal/terminal_refusal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "output/screen.h"
#include "rendering/terminfo.h"

namespace platform {
namespace {

// Decides whether the terminal can be used and how wide its lines are. The tests run in order, and
// the first that fails returns its message; the caller's size is set only when all pass.
constexpr int kMinColumns = 40;
constexpr int kMinRows = 24;

}  // namespace

TerminalSize window_size(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) {
    return {};
  }
  return {size.ws_row, size.ws_col};
}

std::optional<std::string> terminal_refusal(TerminalSize* size) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    return "standard input and output must be a terminal";
  }
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    return "TERM is not set, so the terminal type is unknown";
  }
  TerminalSize described;
  // Besides judging the type, the check takes the addresses of the described size, which serves as
  // the fallback below.
  switch (terminfo::check_type(STDOUT_FILENO, &described.rows, &described.columns)) {
    case terminfo::TypeCheck::Unknown:
      return "the terminal type '" + std::string(type) + "' is unknown";
    case terminfo::TypeCheck::NoCursorAddressing:
      return "the terminal type '" + std::string(type) + "' cannot move the cursor";
    case terminfo::TypeCheck::Usable:
      break;
  }
  TerminalSize found = window_size(STDOUT_FILENO);
  // One missing dimension discards both, so rows and columns come from the same source.
  if (found.rows <= 0 || found.columns <= 0) {
    found = described;
  }
  // Exactly 40 columns by 24 rows passes; 80 by 23 is refused.
  if (found.rows < kMinRows || found.columns < kMinColumns) {
    return "the terminal has " + std::to_string(found.columns) + " columns and " +
           std::to_string(found.rows) + " rows; at least " + std::to_string(kMinColumns) +
           " columns and " + std::to_string(kMinRows) + " rows are needed";
  }
  *size = found;
  return std::nullopt;
}

// There is no width in between: a terminal narrower than kMaxColumns gets 40.
int line_width_for(int columns) {
  return columns >= console::kMaxColumns ? 80 : 40;
}

}  // namespace platform
