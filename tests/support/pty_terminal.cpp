// The pseudo-terminal pair and its emulator, shared by the end-to-end tests and the benchmarks.
#include "support/pty_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vterm.h>

#include <stdexcept>

#include "codepage/cp437.h"

namespace testing_support {
namespace {

// Joins a pseudo-terminal pair to a libvterm emulator in one object. The caller reads the
// program's output and passes it to feed; the emulator updates its cells and calls back with
// property changes, bells and answers to queries, and those answers are written to the master
// side. The reading methods ask the emulator or the fields the callbacks set, so they work after
// both descriptors are closed. Rows and columns count from 1 for callers and from 0 in libvterm.
int colour_index(const VTermColor& colour, bool foreground) {
  // Tested first: libvterm keeps the default mark beside the colour's type, so a default colour
  // could also pass as an indexed one.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return -1;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    return colour.indexed.idx;
  }
  return -2;
}

winsize window_size(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  return size;
}

// The emulator's size, as a window size.
winsize size(VTerm* vterm) {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm, &rows, &columns);
  return window_size(rows, columns);
}

}  // namespace

PtyTerminal::PtyTerminal(int rows, int columns) {
  winsize size = window_size(rows, columns);
  // A failure throws before the emulator exists, so nothing is left to free; the destructor does
  // not run for a constructor that threw.
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty");
  }
  // Only the master is closed on exec. A program that inherited it would keep the terminal open
  // after close_master.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, on_emulator_output, this);
  screen_ = vterm_obtain_screen(vterm_);
  // Static because libvterm keeps the pointer and does not copy the table.
  static const VTermScreenCallbacks callbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = [](VTermProp property, VTermValue* value,
                        void* self) { return on_terminal_property(property, value, self); },
      .bell = on_bell,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  // Comes after the callbacks are set, so the initial cursor properties reach this object too.
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  close_slave();
  close_master();
  if (vterm_ != nullptr) {
    vterm_free(vterm_);
  }
}

// While a copy of the slave stays open here, reading the master does not report the hangup when
// the program exits. The -1 makes a second call harmless, as from the destructor.
void PtyTerminal::close_slave() {
  if (slave_ >= 0) {
    close(slave_);
    slave_ = -1;
  }
}

void PtyTerminal::close_master() {
  if (master_ >= 0) {
    close(master_);
    master_ = -1;
  }
}

void PtyTerminal::resize(int rows, int columns) {
  // The emulator changes first, so it already has the new size when the signal makes the program
  // redraw.
  vterm_set_size(vterm_, rows, columns);
  const winsize size = window_size(rows, columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtyTerminal::feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

int PtyTerminal::rows() const {
  return size(vterm_).ws_row;
}

int PtyTerminal::columns() const {
  return size(vterm_).ws_col;
}

std::string PtyTerminal::cell(int row_number, int column) const {
  VTermScreenCell cell{};
  // Cell (1, 1) is asked for as {0, 0}; libvterm returns 0 for a position outside the grid.
  if (vterm_screen_get_cell(screen_, {row_number - 1, column - 1}, &cell) == 0) {
    return "";
  }
  if (cell.chars[0] == 0) {
    return " ";
  }
  std::string out;
  // A cell can hold a base character and combining marks, ended by a zero or by the array's full
  // length.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    console::append_utf8(out, cell.chars[i]);
  }
  return out;
}

std::string PtyTerminal::row(int row_number) const {
  std::string out;
  for (int column = 1; column <= columns(); ++column) {
    out += cell(row_number, column);
  }
  // For an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole string is
  // erased.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

std::u32string PtyTerminal::row_code_points(int row_number) const {
  const int width = columns();
  std::u32string out(static_cast<std::size_t>(width), U' ');
  for (int column = 0; column < width; ++column) {
    VTermScreenCell cell{};
    // A cell that is empty or cannot be read keeps the blank from the initial fill, so the result
    // has one element per column.
    if (vterm_screen_get_cell(screen_, VTermPos{row_number - 1, column}, &cell) != 0 &&
        cell.chars[0] != 0) {
      out[static_cast<std::size_t>(column)] = static_cast<char32_t>(cell.chars[0]);
    }
  }
  return out;
}

CellColours PtyTerminal::colours(int row_number, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, {row_number - 1, column - 1}, &cell);
  return {colour_index(cell.fg, true), colour_index(cell.bg, false)};
}

TerminalCursor PtyTerminal::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return {position.row + 1, position.col + 1, cursor_visible_, cursor_shape_};
}

int PtyTerminal::on_terminal_property(int property, void* value, void* self) {
  auto* terminal = static_cast<PtyTerminal*>(self);
  const auto* typed = static_cast<const VTermValue*>(value);
  switch (property) {
    case VTERM_PROP_CURSORVISIBLE:
      // Compared before the field is updated, so hiding an already hidden cursor does not count.
      if (terminal->cursor_visible_ && typed->boolean == 0) ++terminal->cursor_hidings_;
      terminal->cursor_visible_ = typed->boolean != 0;
      break;
    case VTERM_PROP_CURSORSHAPE:
      terminal->cursor_shape_ = typed->number;
      break;
    case VTERM_PROP_ALTSCREEN:
      terminal->alternate_screen_ = typed->boolean != 0;
      break;
    default:
      break;
  }
  // libvterm takes 0 as a refusal of the change, so properties ignored above are accepted as well.
  return 1;
}

int PtyTerminal::on_bell(void* self) {
  ++static_cast<PtyTerminal*>(self)->bells_;
  return 1;
}

// The emulator's answers to the program's queries go back to it as typed input.
void PtyTerminal::on_emulator_output(const char* bytes, std::size_t length, void* self) {
  auto* terminal = static_cast<PtyTerminal*>(self);
  // Feeding may go on after close_master; answers are then dropped.
  if (terminal->master_ >= 0) {
    [[maybe_unused]] const ssize_t written = write(terminal->master_, bytes, length);
  }
}

}  // namespace testing_support
