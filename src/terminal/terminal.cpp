// The real terminal: taking it over, giving it back, and the wait for keys. The picture is
// drawn by the renderer, the keys decoded by the key decoder; at the end the library leaves its
// alternate screen and the final picture is written onto the normal screen.
#include "terminal/terminal.h"

#include <curses.h>
#include <poll.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "posix/signals.h"
#include "rendering/cursor_shape.h"
#include "rendering/terminal_output.h"
#include "rendering/terminfo.h"
#include "terminal/final_picture.h"
#include "terminal/size_notice.h"

namespace platform {
namespace {

constexpr console::Key kWakeup{console::KeyKind::Wakeup};

// The library's output so far, sent now. Its one call that sends without drawing is a delay,
// and a delay of no time still sleeps for the kernel's timer slack, some 50 microseconds at
// every start, unless the slack is made the least for it.
void send_library_output() {
#if defined(__linux__)
  const int slack = prctl(PR_GET_TIMERSLACK);
  prctl(PR_SET_TIMERSLACK, 1UL);
  delay_output(0);
  if (slack > 0) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack));
#else
  delay_output(0);
#endif
}

}  // namespace

// The library reads the description as it takes the terminal over, and only then can the
// type be judged. Taking over changes the modes of the terminal of standard output (cbreak,
// then no echo) but writes nothing yet: its bytes wait in its buffer for the first flush. A
// refused terminal gets its modes back as they were read here, by the program itself, since
// the library's own ways back (endwin, reset_shell_mode) flush those bytes first; the screen is
// left to the process's end, which follows.
Terminal::TakeOver Terminal::take_over(console::BreakRequest& break_request) {
  termios modes{};
  const bool modes_read = tcgetattr(STDOUT_FILENO, &modes) == 0;
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  TakeOver taken;
  taken.refusal = description_refusal(screen != nullptr, &taken.size);
  if (taken.refusal) {
    if (screen != nullptr && modes_read) tcsetattr(STDOUT_FILENO, TCSADRAIN, &modes);
    return taken;
  }
  OwnedScreen owned(screen);
  taken.terminal.reset(new Terminal(break_request, std::move(owned)));
  return taken;
}

Terminal::Terminal(console::BreakRequest& break_request, OwnedScreen screen)
    : break_request_(break_request), screen_(std::move(screen)) {
  // Raw mode leaves the control characters' settings as they are, and taking over only
  // changed the echo and the line discipline.
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) == 0 && modes.c_cc[VSUSP] != _POSIX_VDISABLE) {
    suspend_character_ = static_cast<unsigned char>(modes.c_cc[VSUSP]);
  }
  raw();  // Ctrl+C, Ctrl+\, Ctrl+] ... arrive as bytes
  noecho();
  nonl();  // Enter gives 13 and Ctrl+J gives 10
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);  // the wait for a key is our own, so that signals can end it
  // The library waits this long inside a read for the rest of a function key it knows, once it
  // has read the Esc that starts one; a lone Esc comes back from that read after the full wait.
  // The decoder's time for a lone Esc is the same, counted from the moment that read began, so
  // the two waits overlap instead of adding up: function keys still arrive whole from the
  // library, and a lone Esc is decided as soon as the library gives it up.
  set_escdelay(static_cast<int>(kLoneEscapeTime.count()));
  set_up_colours();
  wbkgdset(stdscr, static_cast<chtype>(' '));
  typeahead(-1);  // an update goes out whole, without looking for typed keys between its lines
  set_up_keys();
  renderer_ = std::make_unique<Renderer>(glyphs_, STDOUT_FILENO);
  normal_shape_ = default_cursor_shape_control();
  const std::string restore = terminfo::control("rmcup") + terminfo::control("sgr0") +
                              terminfo::control("cnorm") + normal_shape_;
  set_crash_restore_sequence(restore.c_str());
}

Terminal::~Terminal() {
  close();
}

// Every cell is light grey on black from the first paint on, set once and never changed or reset
// around an update (a typed character stays one byte).
//
// Where the terminal erases in the colours in force (bce), the program sends them itself, once,
// and the library never hears of colours: its cells are plain, its clears and erases blank them
// in the colours in force, and it sends no colour resets of its own (a reset before every colour
// it sets, one when colours start, one when it lets the terminal go). Only the library's reset
// of the attributes as it takes the terminal over ends them, which is why they follow its set-up
// here and its taking over again after a stop (suspend).
//
// Elsewhere the library has to know the colours, to write blanks where an erase would leave the
// terminal's own: they are those of its pair 0, assumed before colours start, so that starting
// them sets that pair once (assumed after, they would make the library reset and set them again
// at the first paint). A pair of its own would cost a colour change and a reset with every update.
void Terminal::set_up_colours() {
  if (!has_colors()) return;
  colour_controls_ =
      terminfo::control("setaf", COLOR_WHITE) + terminfo::control("setab", COLOR_BLACK);
  const bool settable = terminfo::string_capability("setaf") != nullptr &&
                        terminfo::string_capability("setab") != nullptr;
  if (settable && terminfo::flag("bce")) {
    cell_colours_ = CellColours::Own;
    send_library_output();  // what the library holds of its set-up goes out before them
    write_to_terminal(colour_controls_);
  } else if (assume_default_colors(COLOR_WHITE, COLOR_BLACK) == OK && start_color() == OK) {
    cell_colours_ = CellColours::Library;
  }
}

void Terminal::ScreenRelease::operator()(void* screen) const noexcept {
  set_crash_restore_sequence("");
  if (isendwin() == FALSE) {
    endwin();
  }
  delscreen(static_cast<SCREEN*>(screen));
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
      translator_.add(code, named.kind);
    }
  }
  int next_code = KEY_MAX + 1;
  for (const SequenceKey& fallback : fallback_sequences()) {
    if (key_defined(fallback.bytes) != 0) {
      continue;  // described, or would clash with a key
    }
    if (define_key(fallback.bytes, next_code) == OK) {
      translator_.add(next_code++, fallback.kind);
    }
  }
}

void Terminal::show(const console::Screen& screen) {
  if (screen_ == nullptr) {
    return;
  }
  handle_signal_events();
  // Shown before every slow step, the screen has mostly not changed since: then nothing is
  // copied or compared. The signals are still looked at, so a resize or a stop is acted upon.
  if (&screen == shown_screen_ && screen.revision() == shown_revision_) {
    return;
  }
  shown_screen_ = &screen;
  shown_revision_ = screen.revision();
  picture_ = picture_of(screen);
  present();
}

// The picture where the terminal has room for it; on a terminal made smaller than it, the one
// line that says so, until the terminal is large enough again.
void Terminal::present() {
  const TerminalSize present_size{LINES, COLS};
  const TerminalSize needed = needed_size(picture_.width);
  if (fits(present_size, needed)) {
    renderer_->show(picture_);
  } else {
    renderer_->show_notice(size_notice(needed, present_size));
  }
}

void Terminal::show_last(const console::Screen& screen) {
  if (screen_ != nullptr) picture_ = picture_of(screen);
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
  renderer_->forget_terminal();
  if (picture_.width > 0) {
    present();
  }
}

// The shell gets the cursor shown in its own shape: the library leaves the cursor alone, the
// renderer having hidden and shown it by itself. It gets the terminal's own colours too: the
// library gives back those it set, the program those it set itself.
void Terminal::suspend() {
  std::string given_back = terminfo::control("cnorm") + normal_shape_;
  if (cell_colours_ == CellColours::Own) given_back += terminfo::control("sgr0");
  write_to_terminal(given_back);
  endwin();
  stop_job();
  if (cell_colours_ == CellColours::Own) {
    // The first refresh after endwin() takes the terminal over again, its attributes reset and
    // its screen cleared in the terminal's own colours; a blank one does only that, and the
    // cells' colours follow, for the picture's clear and cells.
    werase(stdscr);
    wrefresh(stdscr);
    write_to_terminal(colour_controls_);
  }
  resize();  // the picture again (where not done above, its refresh takes the terminal over)
}

console::Key Terminal::wait_key() {
  for (;;) {
    handle_signal_events();
    if (break_request_.is_set()) {
      return kWakeup;
    }
    if (std::optional<console::Key> key = decoder_.take()) {
      return *key;
    }
    // The time is taken before the read: a read that returns a lone Esc has already waited for
    // the rest of a function key, and that wait counts towards the Esc's decision.
    const KeyClock::time_point now = KeyClock::now();
    const KeyEvent event = read_event();
    decoder_.feed(event, now);
    if (event.kind != KeyEvent::Kind::Dry) {
      continue;
    }
    if (std::optional<console::Key> key = decoder_.take()) {
      return *key;
    }
    if (!wait_for_input(now)) {
      break_request_.set();  // the terminal is gone: end as after a Break
      return kWakeup;
    }
  }
}

// One answer of the library's read; a changed window size is dealt with here and reads on.
KeyEvent Terminal::read_event() {
  for (;;) {
    wint_t input = 0;
    const int kind = wget_wch(stdscr, &input);
    if (kind == ERR) {
      return KeyEvent::dry();
    }
    if (kind != KEY_CODE_YES) {
      // The suspend character stops the program as it stops every program on the terminal;
      // an answer has no use for it.
      if (suspend_character_ && static_cast<char32_t>(input) == *suspend_character_) {
        suspend();
        continue;
      }
      return KeyEvent::character(static_cast<char32_t>(input));
    }
    if (input != KEY_RESIZE) {
      return KeyEvent::key_code(static_cast<int>(input));
    }
    resize();
  }
}

// Waits until a key may be there, a signal came, or the decoder's decision on a lone Esc is
// due; false when the terminal has hung up.
bool Terminal::wait_for_input(KeyClock::time_point now) {
  int time_out_ms = -1;
  if (const std::optional<KeyClock::time_point> due = decoder_.decision_due()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - now);
    time_out_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
  }
  pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeup_fd(), POLLIN, 0}};
  const nfds_t count = wakeup_fd() >= 0 ? 2 : 1;
  if (poll(watched, count, time_out_ms) < 0) {
    return errno == EINTR;
  }
  if (count == 2 && watched[1].revents != 0) {
    drain_wakeups();
  }
  return (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

void Terminal::ring_bell() {
  if (screen_ != nullptr) {
    beep();
  }
}

// The terminal given back by the program itself, not by the library's way out (endwin), which
// also erases the last row of the alternate screen in the colours, resets them and moves the
// cursor there: bytes for a screen that is about to go. Its modes as they were before; the
// alternate screen left; the final picture on the normal screen, the cursor's showing left out
// when it is still shown from the last wait for a key; the keypad's mode is given back by the
// library with the modes. The library's screen itself is not freed: the program ends as soon as
// the terminal is given back, and freeing the windows and the key table (delscreen, which sends
// nothing) would cost every run some 58,000 instructions for memory the system takes back anyway.
void Terminal::close() {
  if (screen_ == nullptr) {
    return;
  }
  FinalPictureControls controls = terminal_controls(
      cell_colours_ != CellColours::None ? colour_controls_ : std::string(), normal_shape_);
  if (renderer_->cursor_shown()) controls.show_cursor.clear();
  const std::string picture = final_picture(picture_, TerminalSize{LINES, COLS}, glyphs_, controls);
  reset_shell_mode();
  write_to_terminal(terminfo::control("rmcup") + picture);
  set_crash_restore_sequence("");
  static_cast<void>(screen_.release());  // still the library's, until the process ends
}

}  // namespace platform
