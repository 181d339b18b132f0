// The notice of a terminal too small for the screen.
#include "terminal/size_notice.h"

namespace platform {
namespace {

constexpr int kRowsNeeded = 24;

std::string said(TerminalSize size) {
  return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

}  // namespace

TerminalSize needed_size(int line_width) {
  // Rows come first in TerminalSize; both members are int, so swapped values would still compile.
  return {kRowsNeeded, line_width};
}

bool fits(TerminalSize present, TerminalSize needed) {
  return present.rows >= needed.rows && present.columns >= needed.columns;
}

std::string size_notice(TerminalSize needed, TerminalSize present) {
  const std::string sizes = "needs " + said(needed) + ", the terminal is " + said(present);
  const std::string named = "korvent-reorg " + sizes;
  // For 80x24 and 60x20 the whole line is 48 characters; below its length the name goes, leaving
  // 34, returned uncut however narrow the terminal.
  return static_cast<int>(named.size()) <= present.columns ? named : sizes;
}

}  // namespace platform
