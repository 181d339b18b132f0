// The refusal checks: a terminal and a type first, then, once the library has read the type's
// description, a known type that can move the cursor, at least 40 x 24.
#include "terminal/terminal_refusal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "output/screen.h"
#include "rendering/terminfo.h"

namespace platform {
namespace {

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

std::optional<std::string> terminal_refusal() {
  // One redirected stream is enough to refuse, since keys are read from one and the picture goes
  // to the other.
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    return "standard input and output must be a terminal";
  }
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    return "TERM is not set, so the terminal type is unknown";
  }
  return std::nullopt;
}

std::optional<std::string> description_refusal(bool described, TerminalSize* size) {
  const char* set = std::getenv("TERM");
  // A null pointer cannot initialise a std::string, so an unset TERM is quoted as an empty type.
  const std::string type = set == nullptr ? "" : set;
  if (!described) {
    return "the terminal type '" + type + "' is unknown";
  }
  if (terminfo::string_capability("cup") == nullptr) {
    return "the terminal type '" + type + "' cannot move the cursor";
  }
  TerminalSize found = window_size(STDOUT_FILENO);
  // The window size request can succeed and still report zeros; if either dimension is missing,
  // both are handed to the description's size.
  if (found.rows <= 0 || found.columns <= 0) {
    terminfo::described_size(&found.rows, &found.columns);
  }
  // Tested after the fallback, so a size that is still zero is refused too; the caller's size is
  // written only past this point.
  if (found.rows < kMinRows || found.columns < kMinColumns) {
    return "the terminal has " + std::to_string(found.columns) + " columns and " +
           std::to_string(found.rows) + " rows; at least " + std::to_string(kMinColumns) +
           " columns and " + std::to_string(kMinRows) + " rows are needed";
  }
  *size = found;
  return std::nullopt;
}

int line_width_for(int columns) {
  // Widths in between are not used: 60 columns give a line of 40.
  return columns >= console::kMaxColumns ? 80 : 40;
}

}  // namespace platform
