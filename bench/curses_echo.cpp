// The yardstick for the CPU of a typed key and for a curses start-up: the first menu's picture
// drawn through the curses library, then every typed character echoed and every Backspace
// undone, the least a curses program can do per key. Enter ends it.
#include <curses.h>

#include <clocale>

namespace {

constexpr int kPromptRow = 13;
constexpr int kPromptEnd = 37;  // the column after "Enter Selection: ", counted from 0

void draw_menu() {
  mvaddstr(1, 14, "Program to reorganize the KORVENT.DIR Dialing Directory");
  mvaddstr(4, 20, "<0> To terminate program");
  mvaddstr(6, 20, "<1> To move (swap) directory entries within directory");
  mvaddstr(8, 20, "<2> To list entire directory on printer");
  mvaddstr(10, 20, "<3> To sort directory alphabetically by NAME field");
  mvaddstr(kPromptRow, 20, "Enter Selection: ");
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  draw_menu();
  refresh();
  for (;;) {
    wint_t key = 0;
    const int kind = get_wch(&key);
    if (kind == ERR) break;
    if (kind == OK && key == L'\r') break;
    int row = 0;
    int column = 0;
    getyx(stdscr, row, column);
    if (key == 127 || key == 8 || (kind == KEY_CODE_YES && key == KEY_BACKSPACE)) {
      if (column > kPromptEnd) {
        mvaddch(row, column - 1, ' ');
        move(row, column - 1);
      }
    } else if (kind == OK) {
      const wchar_t text[2] = {static_cast<wchar_t>(key), L'\0'};
      addwstr(text);
    }
    refresh();
  }
  endwin();
  return 0;
}
