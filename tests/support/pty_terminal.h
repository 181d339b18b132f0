// The terminal's side of a pseudo-terminal, read by a terminal emulator (libvterm): the pair of
// a given size, the emulator fed what the program writes, its cells, cursor, bells and modes,
// and its answers to the program's queries written back as typed input. How the program is
// started on the other side is left to the caller: the end-to-end tests and the benchmarks each
// start it their own way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace testing_support {

struct TerminalCursor {
  int row = 0;  // counted from 1, like the program's screen
  int column = 0;
  bool visible = true;
  int shape = 0;  // VTERM_PROP_CURSORSHAPE_*: 1 block, 2 underline
};

struct CellColours {
  int foreground = -1;  // palette index; -1 the terminal's default, -2 a direct colour
  int background = -1;
};

class PtyTerminal {
 public:
  // Opens the pair with the window size rows x columns and an emulator of that size.
  PtyTerminal(int rows, int columns);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // The terminal's side (closed on exec) and the program's side; -1 once closed.
  int master() const { return master_; }
  int slave() const { return slave_; }
  // The starter's copy of the program's side, once the child has its own.
  void close_slave();
  // Closes the terminal's side, as a closed terminal window does; the picture stays readable.
  void close_master();
  // The emulator and the window take the new size; the kernel sends SIGWINCH to the program.
  void resize(int rows, int columns);

  // What the program wrote to its terminal, as the emulator takes it in.
  void feed(std::string_view bytes);

  // The screen as the terminal shows it; rows and columns count from 1, text is UTF-8.
  int rows() const;
  int columns() const;
  std::string cell(int row, int column) const;  // "" outside the screen, " " for an empty cell
  std::string row(int row) const;               // without trailing blanks
  // The row's first character of every cell, blanks included.
  std::u32string row_code_points(int row) const;
  CellColours colours(int row, int column) const;
  TerminalCursor cursor() const;
  // How many times the cursor has gone from shown to hidden, however briefly.
  int cursor_hidings() const { return cursor_hidings_; }
  int bells() const { return bells_; }
  bool on_alternate_screen() const { return alternate_screen_; }

 private:
  static int on_terminal_property(int property, void* value, void* self);
  static int on_bell(void* self);
  static void on_emulator_output(const char* bytes, std::size_t length, void* self);

  int master_ = -1;
  int slave_ = -1;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  int cursor_hidings_ = 0;
  int cursor_shape_ = 1;
  bool alternate_screen_ = false;
  int bells_ = 0;
};

}  // namespace testing_support
