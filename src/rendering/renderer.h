// Shows pictures of the screen model on the terminal the curses library has taken over.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "rendering/glyphs.h"
#include "rendering/screen_picture.h"

namespace platform {

class Renderer {
 public:
  // The library has taken over the terminal on `terminal_fd` already. The renderer alone hides
  // and shows the cursor, with the terminal's own controls; the library's idea of it is never
  // set, so that it neither hides nor shows it on its own.
  Renderer(const Glyphs& glyphs, int terminal_fd);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Brings the terminal to the picture, handing the library only the cells that changed. A
  // picture equal to the one shown last sends nothing and costs one comparison. A picture whose
  // screen was cleared since starts from the terminal's clear when fewer of its cells are
  // written that way.
  void show(const ScreenPicture& picture);

  // Shows one line of text at the top left of a blank terminal, as far as the terminal is wide,
  // with the cursor hidden, in place of any picture; the next show draws all of its picture.
  void show_notice(const std::string& text);

  // Forgets what the terminal shows (after a resize, a resumption): the next show draws all of
  // it, the cursor's visibility and shape too.
  void forget_terminal();

  // The picture shown last (blank before the first show; a notice since does not change it).
  const ScreenPicture& shown() const { return shown_; }
  // Whether the terminal shows the cursor, as last sent.
  bool cursor_shown() const { return shown_valid_ && cursor_visible_; }

 private:
  void clear_terminal();
  void draw_changed_cells(const ScreenPicture& picture);
  void draw_cursor(bool visibility_changed);
  std::string showing_control();

  // Each byte's cell as the library stores it, made the first time the byte is drawn.
  struct Cells;
  const Glyphs& glyphs_;
  std::unique_ptr<Cells> cells_;
  int terminal_fd_;
  ScreenPicture shown_;
  bool shown_valid_ = false;
  bool window_written_ = false;  // the library's window has held anything but its first blanks
  bool cursor_visible_ = false;  // as last sent
  std::optional<console::CursorShape> shape_sent_;
  bool showing_keeps_shape_;  // the terminal's showing of the cursor leaves its shape alone
  std::string clear_;         // the terminal's clear, where it blanks in the cells' colours
  std::string erase_below_;   // its erase to the end of the screen, under the same condition
  std::string hide_;          // the controls that hide and show the cursor
  std::string show_;
  std::string show_again_;              // the part of show_ that a later showing still needs
  bool shown_since_forgotten_ = false;  // show_ has been sent since the terminal was forgotten
};

}  // namespace platform
