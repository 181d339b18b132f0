// The real terminal, through ncursesw: shows the screen model, reads the keys, and at the end
// leaves the last picture on the terminal's normal screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/break_request.h"
#include "console/display.h"
#include "console/keys.h"
#include "console/screen.h"
#include "platform/key_translation.h"

namespace platform {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

// Why the program cannot run on the terminal of standard input and output (not a terminal, a
// type without cursor addressing, too small), or nothing when it can. Draws nothing.
std::optional<std::string> terminal_refusal(TerminalSize* size);

// The line width for a terminal of that many columns: 80 from 80 columns on, else 40.
int line_width_for(int columns);

class Terminal final : public console::Display, public console::KeySource {
 public:
  // Takes over the terminal of standard input and output. The signal handlers are installed
  // before, so the library leaves the signals alone.
  explicit Terminal(console::BreakRequest& break_request);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void show(const console::Screen& screen) override;
  console::Key wait_key() override;

  // The terminal bell, for the speaker where there is no tone generator.
  void ring_bell();

  // Gives the terminal back in its former modes, with the last picture shown on its normal
  // screen and the cursor where the model has it. Done once; later calls do nothing.
  void close();

 private:
  struct Picture {
    std::array<std::array<std::uint8_t, console::kMaxColumns>, console::kScreenRows> cells{};
    int width = 0;
    int cursor_row = 1;
    int cursor_column = 1;
    bool cursor_visible = false;
    console::CursorShape cursor_shape = console::CursorShape::Underline;
  };

  void set_up_keys();
  void set_up_glyphs();
  void draw();
  void draw_cursor();
  void send_cursor_shape(console::CursorShape shape);
  void repaint_all();
  void handle_signal_events();
  void resize();
  void suspend();
  std::optional<console::Key> read_buffered_key();
  console::Key skip_unknown_sequence();
  bool wait_for_input();
  std::string final_picture() const;

  console::BreakRequest& break_request_;
  KeyTranslator keys_;
  std::optional<console::Key> pending_key_;
  Picture model_;
  Picture drawn_;
  bool drawn_valid_ = false;
  std::optional<console::CursorShape> shape_sent_;
  int visibility_sent_ = -1;
  bool colours_ = false;
  bool open_ = false;
  std::array<wchar_t, 256> glyphs_{};
  void* screen_ = nullptr;  // the library's SCREEN
};

}  // namespace platform
