// The real terminal, through ncursesw: taken over for the run, shows the screen model, reads
// the keys, and at the end is given back with the last picture on its normal screen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "answers/keys.h"
#include "console/break_request.h"
#include "console/display.h"
#include "keyboard/key_decoder.h"
#include "keyboard/key_translation.h"
#include "output/screen.h"
#include "rendering/glyphs.h"
#include "rendering/renderer.h"
#include "rendering/screen_picture.h"
#include "terminal/terminal_refusal.h"

namespace platform {

class Terminal final : public console::Display, public console::KeySource {
 public:
  // The terminal taken over, with its size; or, when its description refuses the program, why,
  // and the terminal left exactly as it was.
  struct TakeOver {
    std::unique_ptr<Terminal> terminal;
    TerminalSize size;
    std::optional<std::string> refusal;
  };
  // Takes over the terminal of standard input and output, reading its description once: the
  // type's refusals are decided on what the library read. The signal handlers are taken
  // before, so the library leaves the signals alone.
  static TakeOver take_over(console::BreakRequest& break_request);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Sends nothing when the screen shows what was shown last.
  void show(const console::Screen& screen) override;
  // Kept for the final picture on the normal screen: the alternate screen is about to go, and
  // drawing the picture there too would only cost bytes nobody sees.
  void show_last(const console::Screen& screen) override;
  console::Key wait_key() override;

  // The terminal bell, for the speaker where there is no tone generator.
  void ring_bell();

  // Gives the terminal back in its former modes, with the last picture shown on its normal
  // screen and the cursor where the model has it, in the terminal's own default shape. Done
  // once, by the destructor at the latest; later calls do nothing. The library's memory is left
  // to the process's end, which follows.
  void close();

 private:
  void set_up_colours();
  void set_up_keys();
  void handle_signal_events();
  void resize();
  void present();
  void suspend();
  KeyEvent read_event();
  bool wait_for_input(KeyClock::time_point now);

  console::BreakRequest& break_request_;
  KeyTranslator translator_;
  KeyDecoder decoder_{translator_};
  Glyphs glyphs_;
  std::unique_ptr<Renderer> renderer_;
  const console::Screen* shown_screen_ = nullptr;  // the screen shown last, at its revision
  std::uint64_t shown_revision_ = 0;
  // The screen's picture as last shown, or to be shown once the terminal is large enough again.
  ScreenPicture picture_;
  // How every cell gets its colours: not at all (a terminal without them), by the terminal's
  // own controls sent by the program (`colour_controls_`), or as the library's colour pair 0.
  enum class CellColours { None, Own, Library };
  CellColours cell_colours_ = CellColours::None;
  std::string colour_controls_;
  std::string normal_shape_;  // the control of the terminal's own cursor shape, or empty
  // The library's SCREEN: from the moment it is made, its owner gives the terminal back (leaves
  // the library's mode, then frees it) on a way out that close() does not take, a constructor
  // that throws.
  struct ScreenRelease {
    void operator()(void* screen) const noexcept;
  };
  using OwnedScreen = std::unique_ptr<void, ScreenRelease>;
  // Sets the library's screen up for the program. A constructor that fails part way gives the
  // terminal back before it throws.
  Terminal(console::BreakRequest& break_request, OwnedScreen screen);

  OwnedScreen screen_;
  // The terminal's suspend character (usually Ctrl+Z), which raw mode delivers as a byte; none
  // when the terminal has it switched off.
  std::optional<char32_t> suspend_character_;
};

}  // namespace platform
