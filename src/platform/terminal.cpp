// The real terminal. One curses window holds what was last drawn; show() changes only the
// cells that differ from the model, and the library sends only what changed on the terminal.
// At the end the library leaves its alternate screen, and the last picture is written onto the
// normal screen, so that it stays readable after the program has ended.
#include "platform/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <utility>

#include "platform/cp437.h"
#include "platform/signals.h"
#include "platform/terminfo.h"

namespace platform {
namespace {

constexpr int kMinColumns = 40;
constexpr int kMinRows = 24;
constexpr int kEscapeDelayMs = 50;  // a lone Esc is the Esc key after this long
// Cursor styles of the Ss capability: a steady underline and a steady block.
constexpr int kUnderlineStyle = 4;
constexpr int kBlockStyle = 2;

SCREEN* as_screen(void* screen) {
  return static_cast<SCREEN*>(screen);
}

TerminalSize window_size(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) {
    return {};
  }
  return {size.ws_row, size.ws_col};
}

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;  // the terminal is gone; nobody is left to read it
    }
    done += static_cast<std::size_t>(written);
  }
}

// Whether the locale can show the character in one terminal cell.
bool shows_in_one_cell(wchar_t character) {
  if (wcwidth(character) != 1) {
    return false;
  }
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  return wcrtomb(bytes, character, &state) != static_cast<std::size_t>(-1);
}

std::string multibyte(wchar_t character) {
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  const std::size_t length = wcrtomb(bytes, character, &state);
  if (length == static_cast<std::size_t>(-1)) {
    return "?";
  }
  return std::string(bytes, length);
}

}  // namespace

std::optional<std::string> terminal_refusal(TerminalSize* size) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    return "standard input and output must be a terminal";
  }
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    return "TERM is not set, so the terminal type is unknown";
  }
  TerminalSize described;
  switch (terminfo::check_type(STDOUT_FILENO, &described.rows, &described.columns)) {
    case terminfo::TypeCheck::Unknown:
      return "the terminal type '" + std::string(type) + "' is unknown";
    case terminfo::TypeCheck::NoCursorAddressing:
      return "the terminal type '" + std::string(type) + "' cannot move the cursor";
    case terminfo::TypeCheck::Usable:
      break;
  }
  TerminalSize found = window_size(STDOUT_FILENO);
  if (found.rows <= 0 || found.columns <= 0) {
    found = described;
  }
  if (found.rows < kMinRows || found.columns < kMinColumns) {
    return "the terminal has " + std::to_string(found.columns) + " columns and " +
           std::to_string(found.rows) + " rows; at least " + std::to_string(kMinColumns) +
           " columns and " + std::to_string(kMinRows) + " rows are needed";
  }
  *size = found;
  return std::nullopt;
}

int line_width_for(int columns) {
  return columns >= console::kMaxColumns ? 80 : 40;
}

Terminal::Terminal(console::BreakRequest& break_request) : break_request_(break_request) {
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    throw std::runtime_error("cannot take over the terminal");
  }
  screen_ = screen;
  set_term(screen);
  open_ = true;
  raw();  // Ctrl+C, Ctrl+\, Ctrl+] ... arrive as bytes
  noecho();
  nonl();  // Enter gives 13 and Ctrl+J gives 10
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);  // the wait for a key is our own, so that signals can end it
  set_escdelay(kEscapeDelayMs);
  // Every cell is light grey on black. Made the colours of pair 0, they are set once and never
  // reset around an update, where a pair of its own would cost a colour change and a reset
  // with every update (a typed character would take some 35 bytes instead of one).
  colours_ =
      has_colors() && start_color() == OK && assume_default_colors(COLOR_WHITE, COLOR_BLACK) == OK;
  wbkgdset(stdscr, static_cast<chtype>(' '));
  typeahead(-1);  // an update goes out whole, without looking for typed keys between its lines
  curs_set(0);
  visibility_sent_ = 0;
  set_up_keys();
  set_up_glyphs();
  const std::string restore = terminfo::control("rmcup") + terminfo::control("sgr0") +
                              terminfo::control("cnorm") + terminfo::control("Se");
  set_crash_restore_sequence(restore.c_str());
}

Terminal::~Terminal() {
  close();
}

// The library knows the plain function keys; Ctrl with the cursor keys has codes that are only
// assigned at run time, and some terminals send sequences their description leaves out.
void Terminal::set_up_keys() {
  for (const NamedKey& named : extended_key_names()) {
    const char* sequence = terminfo::string_capability(named.capability);
    if (sequence == nullptr) {
      continue;
    }
    const int code = key_defined(sequence);
    if (code > 0) {
      keys_.add(code, named.kind);
    }
  }
  int next_code = KEY_MAX + 1;
  for (const SequenceKey& fallback : fallback_sequences()) {
    if (key_defined(fallback.bytes) != 0) {
      continue;  // described, or would clash with a key
    }
    if (define_key(fallback.bytes, next_code) == OK) {
      keys_.add(next_code++, fallback.kind);
    }
  }
}

// Each byte's picture where the locale can show it, its ASCII stand-in where it cannot.
void Terminal::set_up_glyphs() {
  for (int byte = 0; byte < 256; ++byte) {
    const auto code = static_cast<std::uint8_t>(byte);
    const auto picture = static_cast<wchar_t>(cp437_to_unicode(code));
    glyphs_[code] =
        shows_in_one_cell(picture) ? picture : static_cast<wchar_t>(cp437_to_ascii(code));
  }
}

void Terminal::show(const console::Screen& screen) {
  if (!open_) {
    return;
  }
  handle_signal_events();
  model_.width = screen.width();
  for (int row = 1; row <= console::kScreenRows; ++row) {
    for (int column = 1; column <= model_.width; ++column) {
      model_.cells[row - 1][column - 1] = screen.cell(row, column);
    }
  }
  model_.cursor_row = screen.cursor_row();
  model_.cursor_column = screen.cursor_column();
  model_.cursor_visible = screen.cursor_visible();
  model_.cursor_shape = screen.cursor_shape();
  draw();
}

void Terminal::draw() {
  const bool everything = !drawn_valid_ || drawn_.width != model_.width;
  for (int row = 0; row < console::kScreenRows; ++row) {
    for (int column = 0; column < model_.width; ++column) {
      const std::uint8_t byte = model_.cells[row][column];
      if (!everything && drawn_.cells[row][column] == byte) {
        continue;
      }
      const wchar_t text[2] = {glyphs_[byte], L'\0'};
      cchar_t cell;
      setcchar(&cell, text, A_NORMAL, 0, nullptr);
      mvwadd_wch(stdscr, row, column, &cell);  // cells beyond a small terminal are left out
    }
  }
  drawn_ = model_;
  drawn_valid_ = true;
  draw_cursor();
}

void Terminal::draw_cursor() {
  const int visibility = model_.cursor_visible ? 1 : 0;
  if (visibility != visibility_sent_) {
    curs_set(visibility);
    visibility_sent_ = visibility;
    if (visibility == 1) {
      shape_sent_.reset();
    }
  }
  const int row = std::min(model_.cursor_row, LINES) - 1;
  const int column = std::min(model_.cursor_column, COLS) - 1;
  wmove(stdscr, row, column);
  wrefresh(stdscr);
  if (model_.cursor_visible && shape_sent_ != model_.cursor_shape) {
    send_cursor_shape(model_.cursor_shape);
  }
}

// Where the terminal can change the cursor's shape: an underline, or a block standing in for
// the half block of insert mode.
void Terminal::send_cursor_shape(console::CursorShape shape) {
  shape_sent_ = shape;
  const int style = shape == console::CursorShape::Underline ? kUnderlineStyle : kBlockStyle;
  write_all(STDOUT_FILENO, terminfo::control("Ss", style));
}

void Terminal::repaint_all() {
  werase(stdscr);
  clearok(curscr, TRUE);
  drawn_valid_ = false;
  shape_sent_.reset();
  visibility_sent_ = -1;
  if (model_.width > 0) {
    draw();
  }
}

void Terminal::handle_signal_events() {
  if (take_signal_event(SignalEvent::Suspend)) {
    suspend();
  }
  const bool resumed = take_signal_event(SignalEvent::Resume);
  const bool resized = take_signal_event(SignalEvent::Resize);
  if (resumed) {
    reset_prog_mode();  // the shell may have changed the modes while we were stopped
  }
  if (resumed || resized) {
    resize();
  }
}

// The picture is drawn again at the top left; the line width chosen at start-up stays.
void Terminal::resize() {
  const TerminalSize size = window_size(STDOUT_FILENO);
  if (size.rows > 0 && size.columns > 0) {
    resize_term(size.rows, size.columns);
  }
  repaint_all();
}

void Terminal::suspend() {
  write_all(STDOUT_FILENO, terminfo::control("Se"));
  endwin();
  stop_process();
  repaint_all();  // the first refresh after endwin() takes the terminal over again
}

console::Key Terminal::wait_key() {
  for (;;) {
    handle_signal_events();
    if (break_request_.is_set()) {
      return console::Key{console::KeyKind::Wakeup};
    }
    if (std::optional<console::Key> key = read_buffered_key()) {
      return *key;
    }
    if (!wait_for_input()) {
      break_request_.set();  // the terminal is gone: end as after a Break
      return console::Key{console::KeyKind::Wakeup};
    }
  }
}

std::optional<console::Key> Terminal::read_buffered_key() {
  if (pending_key_) {
    return std::exchange(pending_key_, std::nullopt);
  }
  for (;;) {
    wint_t input = 0;
    const int kind = wget_wch(stdscr, &input);
    if (kind == ERR) {
      return std::nullopt;
    }
    if (kind == KEY_CODE_YES) {
      if (input == KEY_RESIZE) {
        resize();
        continue;
      }
      return keys_.function_key(static_cast<int>(input));
    }
    if (input != 27) {
      return KeyTranslator::character(input);
    }
    // Esc alone is the Esc key; Esc and a character that came with it is Alt with that key.
    wint_t following = 0;
    const int next_kind = wget_wch(stdscr, &following);
    if (next_kind == ERR) {
      return console::Key{console::KeyKind::Escape, 0};
    }
    if (next_kind == OK && introduces_control_sequence(following)) {
      return skip_unknown_sequence();
    }
    if (next_kind == OK && completes_alt_key(following)) {
      return console::Key{console::KeyKind::Refused, 0};
    }
    pending_key_ = next_kind == KEY_CODE_YES ? keys_.function_key(static_cast<int>(following))
                   : following == 27         ? console::Key{console::KeyKind::Escape, 0}
                                             : KeyTranslator::character(following);
    return console::Key{console::KeyKind::Escape, 0};
  }
}

// The rest of a sequence that came with the Esc at once, read and dropped as one refused key;
// a key that follows it in the input is kept for the next read.
console::Key Terminal::skip_unknown_sequence() {
  const console::Key refused{console::KeyKind::Refused, 0};
  for (;;) {
    wint_t input = 0;
    const int kind = wget_wch(stdscr, &input);
    if (kind == ERR) {
      return refused;  // Alt with '[' or 'O', or the sequence ended
    }
    if (kind == KEY_CODE_YES) {
      pending_key_ = keys_.function_key(static_cast<int>(input));
      return refused;
    }
    switch (control_sequence_part(input)) {
      case SequencePart::Parameter:
        continue;
      case SequencePart::Final:
        return refused;
      case SequencePart::NotPart:
        pending_key_ = input == 27 ? console::Key{console::KeyKind::Escape, 0}
                                   : KeyTranslator::character(input);
        return refused;
    }
  }
}

// Waits until a key may be there or a signal came; false when the terminal has hung up.
bool Terminal::wait_for_input() {
  pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeup_fd(), POLLIN, 0}};
  const nfds_t count = wakeup_fd() >= 0 ? 2 : 1;
  if (poll(watched, count, -1) < 0) {
    return errno == EINTR;
  }
  if (count == 2 && watched[1].revents != 0) {
    drain_wakeups();
  }
  return (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

void Terminal::ring_bell() {
  if (open_) {
    beep();
  }
}

void Terminal::close() {
  if (!open_) {
    return;
  }
  open_ = false;
  const std::string picture = final_picture();
  endwin();
  write_all(STDOUT_FILENO, picture);
  delscreen(as_screen(screen_));
  screen_ = nullptr;
  set_crash_restore_sequence("");
}

// The last picture for the normal screen: every row the terminal has room for, the colours,
// then the cursor where the model has it, visible and in its normal shape.
std::string Terminal::final_picture() const {
  std::string out = terminfo::control("sgr0");
  if (colours_) {
    out += terminfo::control("setaf", COLOR_WHITE) + terminfo::control("setab", COLOR_BLACK);
  }
  out += terminfo::control("clear");
  const int rows = std::min(console::kScreenRows, LINES);
  const int columns = std::min(model_.width, COLS);
  for (int row = 0; row < rows; ++row) {
    out += terminfo::control("cup", row, 0);
    for (int column = 0; column < columns; ++column) {
      // The bottom right corner is left alone: writing there scrolls some terminals.
      if (row == LINES - 1 && column == COLS - 1) {
        break;
      }
      out += multibyte(glyphs_[model_.cells[row][column]]);
    }
  }
  out += terminfo::control("sgr0");
  out += terminfo::control("cup", std::min(model_.cursor_row, LINES) - 1,
                           std::min(model_.cursor_column, COLS) - 1);
  out += terminfo::control("cnorm");
  if (shape_sent_) {
    out += terminfo::control("Se");
  }
  return out;
}

}  // namespace platform
