// The pictures a benchmark session waits for: the main menu, the move's two questions, the
// sort's question and its end. Each is a test on what the terminal shows.
#pragma once

#include <string>
#include <string_view>

#include "bench/pty_program.h"

namespace bench {

inline constexpr std::string_view kTitle =
    "Program to reorganize the KORVENT.DIR Dialing Directory";
inline constexpr std::string_view kFirstQuestion =
    "Enter number (1-60) of entry to be moved, or <C/R> to end ? ";
inline constexpr std::string_view kSecondQuestion =
    "Enter number (1-60) of entry to be swapped with entry ";
inline constexpr std::string_view kSortQuestion =
    "Are you sure you want to sort KORVENT.DIR (Y/N)? ";

// The four menu lines and the prompt, the cursor where the selection is typed.
inline bool menu_shown(const Picture& p) {
  return shows(p, 5, 21, "<0> To terminate program") &&
         shows(p, 7, 21, "<1> To move (swap) directory entries within directory") &&
         shows(p, 9, 21, "<2> To list entire directory on printer") &&
         shows(p, 11, 21, "<3> To sort directory alphabetically by NAME field") &&
         shows(p, 14, 21, "Enter Selection: ") && p.cursor == CursorPosition{14, 38};
}

inline bool first_menu_shown(const Picture& p) {
  return shows(p, 2, 15, kTitle) && menu_shown(p);
}

inline bool cursor_at(const Picture& p, int row, int column) {
  return p.cursor == CursorPosition{row, column};
}

// The grid with the first question on row 16, nothing typed yet, nothing below it.
inline bool first_question_shown(const Picture& p) {
  return shows(p, 16, 1, kFirstQuestion) && cursor_at(p, 16, 61) && p.trimmed_row(17).empty();
}

inline bool second_question_shown(const Picture& p) {
  return shows(p, 17, 1, kSecondQuestion) && p.cursor.row == 17;
}

inline bool sort_question_shown(const Picture& p) {
  return p.cursor.column == 50 && p.trimmed_row(p.cursor.row) + " " == kSortQuestion;
}

inline bool sort_done_and_menu_shown(const Picture& p) {
  if (!menu_shown(p)) return false;
  for (int row = 1; row <= kRows; ++row) {
    if (p.trimmed_row(row).find(" done !") != std::string::npos) return true;
  }
  return false;
}

}  // namespace bench
