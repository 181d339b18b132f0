// The renderer. The curses library is handed only the cells that differ from the picture shown
// last, so an update costs in proportion to what changed; the library then sends the terminal
// those cells. A model cleared since the last update starts from a cleared terminal when that
// is cheaper than changing the old picture cell by cell: the terminal gets one clear and the
// new picture's text, not an erase of every old row.
//
// That clear is written here rather than by the library, which sets the colours of every cell
// anew before each clear of its own where it knows them (18 bytes for light grey on black, more
// than the clear itself), and otherwise sends the whole clear where an erase below the cursor at
// home does. Between updates the terminal stays in the cells' own colours, so the terminal's
// clear alone blanks the screen in them; then the cursor is put back where the library left it,
// and the library is told that its idea of the screen is now blank.
//
// The cursor's shape is not the library's business: it is written after the update, once the
// library has flushed its output, and again whenever the cursor is made visible on a terminal
// whose showing of the cursor may change its shape.
#include "rendering/renderer.h"

#include <curses.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <string_view>

#include "rendering/cursor_shape.h"
#include "rendering/terminal_output.h"
#include "rendering/terminfo.h"

namespace platform {
namespace {

constexpr std::uint8_t kBlank = ' ';
// What an update pays besides the cells it writes: a cursor move, and an erase of what an old
// row held beyond the new row's text.
constexpr int kMoveCost = 6;
constexpr int kEraseCost = 3;

// What the library's window holds once erased: every cell blank, as far as `width` reaches.
ScreenPicture blank_like(const ScreenPicture& picture) {
  ScreenPicture blank = picture;
  for (auto& row : blank.cells) std::fill_n(row.begin(), picture.width, kBlank);
  return blank;
}

// About the bytes that bring the terminal from `before` to `after`: per changed row a move to
// it; the cells that differ up to the new row's last text, with a short run of unchanged cells
// between them written over and a longer one skipped by a move; an erase when old text lies
// beyond the new row's end.
int update_cost(const ScreenPicture& before, const ScreenPicture& after) {
  int cost = 0;
  for (int row = 0; row < console::kScreenRows; ++row) {
    const auto& now = after.cells[row];
    const auto& old = before.cells[row];
    if (std::equal(now.begin(), now.begin() + after.width, old.begin())) continue;
    int text_end = after.width;
    while (text_end > 0 && now[text_end - 1] == kBlank) --text_end;
    cost += kMoveCost;
    int last_changed = -1;
    for (int column = 0; column < text_end; ++column) {
      if (now[column] == old[column]) continue;
      const int gap = column - last_changed - 1;
      if (last_changed >= 0) cost += std::min(gap, kMoveCost);
      cost += 1;
      last_changed = column;
    }
    for (int column = text_end; column < after.width; ++column) {
      if (old[column] != kBlank) {
        cost += kEraseCost;
        break;
      }
    }
  }
  return cost;
}

// Whether showing the cursor (cnorm) leaves its shape as it was: the control only shows the
// cursor and stops its blinking (private modes 25 set and 12 reset), and the shapes sent are
// steady ones. Anything else in it may set a shape of its own.
bool showing_keeps_shape(const char* show) {
  if (show == nullptr) return false;
  std::string_view rest(show);
  while (!rest.empty()) {
    if (rest.starts_with("\033[?25h") || rest.starts_with("\033[?12l")) {
      rest.remove_prefix(6);
    } else {
      return false;
    }
  }
  return true;
}

// The showing control without the end of blinking that leads it (private mode 12 reset), which
// lasts until something starts the blinking again, and nothing here does; the whole control
// when it holds anything else.
std::string lasting_part_dropped(const std::string& show) {
  constexpr std::string_view kBlinkingEnded = "\033[?12l";
  constexpr std::string_view kShown = "\033[?25h";
  if (show.starts_with(kBlinkingEnded) && show.substr(kBlinkingEnded.size()) == kShown) {
    return std::string(kShown);
  }
  return show;
}

}  // namespace

struct Renderer::Cells {
  const cchar_t& of(std::uint8_t byte, const Glyphs& glyphs) {
    if (!made.test(byte)) {
      const wchar_t text[2] = {glyphs.wide(byte), L'\0'};
      setcchar(&cell[byte], text, A_NORMAL, 0, nullptr);
      made.set(byte);
    }
    return cell[byte];
  }

  std::array<cchar_t, 256> cell;
  std::bitset<256> made;
};

Renderer::Renderer(const Glyphs& glyphs, int terminal_fd)
    : glyphs_(glyphs),
      cells_(std::make_unique_for_overwrite<Cells>()),  // a cell is made before it is read
      terminal_fd_(terminal_fd),
      showing_keeps_shape_(showing_keeps_shape(terminfo::string_capability("cnorm"))),
      hide_(terminfo::control("civis")),
      show_(terminfo::control("cnorm")),
      show_again_(lasting_part_dropped(show_)) {
  // The terminal's clear fills the screen with the current colours only where it erases in
  // them (bce); without colours the cells have the terminal's own colours anyway.
  if (!has_colors() || terminfo::flag("bce")) {
    clear_ = terminfo::control("clear");
    erase_below_ = terminfo::control("ed");
  }
}

Renderer::~Renderer() = default;

void Renderer::show(const ScreenPicture& picture) {
  if (shown_valid_ && picture == shown_) return;
  const bool visibility_changed = !shown_valid_ || picture.cursor_visible != cursor_visible_;
  // Hidden before anything is drawn, so the cursor is never seen travelling. Written past the
  // library, whose output of the update comes after it (and at the first show its taking over
  // too: the cursor's visibility is the terminal's, whichever screen it shows).
  if (visibility_changed && !picture.cursor_visible) write_to_terminal(hide_, terminal_fd_);
  if (!shown_valid_ || picture.width != shown_.width) {
    // The window is blank (at the start, or once forgotten) or holds another width's cells. A
    // window never written is blank already, as is the library's picture of the screen to be:
    // its rows are marked unchanged, so that the update copies only the cells drawn now instead
    // of every row the new window starts marked with (erasing it would mark them all again).
    if (window_written_) {
      werase(stdscr);
    } else {
      untouchwin(stdscr);
    }
    window_written_ = true;
    shown_ = blank_like(picture);
  } else if (picture.clears != shown_.clears) {
    const ScreenPicture blank = blank_like(picture);
    const int clear_cost = static_cast<int>(clear_.size()) + kMoveCost;
    if (clear_cost + update_cost(blank, picture) < update_cost(shown_, picture)) {
      clear_terminal();
      shown_ = blank;
    }
  }
  draw_changed_cells(picture);
  shown_ = picture;
  shown_valid_ = true;
  draw_cursor(visibility_changed);
}

void Renderer::show_notice(const std::string& text) {
  if (cursor_visible_) write_to_terminal(hide_, terminal_fd_);
  werase(stdscr);
  window_written_ = true;
  mvwaddnstr(stdscr, 0, 0, text.c_str(), COLS);
  leaveok(stdscr, TRUE);
  wrefresh(stdscr);
  shown_valid_ = false;
  cursor_visible_ = false;
}

void Renderer::forget_terminal() {
  werase(stdscr);
  clearok(curscr, TRUE);
  shown_valid_ = false;
  shape_sent_.reset();
  shown_since_forgotten_ = false;
}

// The terminal cleared, and the library's picture of it with it. With an erase to the end of
// the screen, the library first takes the cursor home (it then knows where the cursor is, and
// sends at most a short move); otherwise the whole clear is written and the cursor put back
// where the last update left it, which is where the library counts from.
void Renderer::clear_terminal() {
  if (clear_.empty()) {
    werase(stdscr);
    clearok(stdscr, TRUE);  // the library's own clear begins the update
    return;
  }
  if (!erase_below_.empty()) {
    leaveok(stdscr, FALSE);
    wmove(stdscr, 0, 0);
    wrefresh(stdscr);  // nothing has changed in the window yet: only the cursor moves
    werase(stdscr);
    write_to_terminal(erase_below_, terminal_fd_);
    werase(curscr);
    return;
  }
  werase(stdscr);
  const int row = std::min(shown_.cursor_row, LINES) - 1;
  const int column = std::min(shown_.cursor_column, COLS) - 1;
  write_to_terminal(clear_ + terminfo::control("cup", row, column), terminal_fd_);
  werase(curscr);
}

// Each run of changed cells goes to the library in one call, which leaves out what lies beyond
// a smaller terminal: a run that starts past its edge, and the part of one that runs past it.
void Renderer::draw_changed_cells(const ScreenPicture& picture) {
  std::array<cchar_t, console::kMaxColumns> run;
  for (int row = 0; row < console::kScreenRows; ++row) {
    const auto& now = picture.cells[row];
    const auto& before = shown_.cells[row];
    if (std::equal(now.begin(), now.begin() + picture.width, before.begin())) continue;
    int column = 0;
    while (column < picture.width) {
      if (now[column] == before[column]) {
        ++column;
        continue;
      }
      const int start = column;
      int length = 0;
      for (; column < picture.width && now[column] != before[column]; ++column) {
        run[length++] = cells_->of(now[column], glyphs_);
      }
      mvwadd_wchnstr(stdscr, row, start, run.data(), length);
    }
  }
}

// Shown after the update, so the cursor is never seen travelling. A hidden cursor is left
// wherever the update ended: moving it would cost bytes nobody sees. Its showing and its shape
// go out in one write, after the library's.
void Renderer::draw_cursor(bool visibility_changed) {
  leaveok(stdscr, shown_.cursor_visible ? FALSE : TRUE);
  if (shown_.cursor_visible) {
    wmove(stdscr, std::min(shown_.cursor_row, LINES) - 1, std::min(shown_.cursor_column, COLS) - 1);
  }
  wrefresh(stdscr);
  std::string controls;
  if (visibility_changed && shown_.cursor_visible) {
    controls = showing_control();
    if (!showing_keeps_shape_) shape_sent_.reset();
  }
  cursor_visible_ = shown_.cursor_visible;
  if (shown_.cursor_visible && shape_sent_ != shown_.cursor_shape) {
    shape_sent_ = shown_.cursor_shape;
    if (const std::optional<int> visibility = cursor_visibility_for(shown_.cursor_shape)) {
      // The very visible cursor may blink: the next showing is the whole control again.
      controls += terminfo::control(*visibility == 2 ? "cvvis" : "cnorm");
      shown_since_forgotten_ = *visibility != 2;
    } else {
      controls += cursor_shape_control(shown_.cursor_shape);
    }
  }
  if (!controls.empty()) write_to_terminal(controls, terminal_fd_);
}

// The whole showing control the first time; after it only the part that does not last, when
// the rest of it (the end of blinking) is still in force from then.
std::string Renderer::showing_control() {
  const std::string& control = shown_since_forgotten_ ? show_again_ : show_;
  shown_since_forgotten_ = true;
  return control;
}

}  // namespace platform
