// What the renderer sends a terminal (an xterm on a pseudo-terminal) for each kind of change.
#include "rendering/renderer.h"

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace platform {
namespace {

// Whether the bytes clear the whole terminal: its clear, or the erase to the end of the screen
// that follows the cursor's move home.
bool clears(const std::string& bytes) {
  return bytes.find("\x1b[2J") != std::string::npos || bytes.find("\x1b[J") != std::string::npos;
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    out_ = fdopen(slave_, "r+");
    ASSERT_NE(out_, nullptr);
    screen_ = newterm(type_.c_str(), out_, out_);
    ASSERT_NE(screen_, nullptr);
    set_term(screen_);
    curs_set(0);
    renderer_ = std::make_unique<Renderer>(glyphs_, slave_);
    picture_.width = 80;
    picture_.cells[0].fill('A');
    renderer_->show(picture_);
    sent();
  }
  void TearDown() override {
    renderer_.reset();
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    if (out_ != nullptr) std::fclose(out_);
    if (master_ >= 0) ::close(master_);
  }

  // What reached the terminal since it was last asked.
  std::string sent() {
    std::fflush(out_);
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    return bytes;
  }

  std::string type_ = "xterm-256color";
  int master_ = -1;
  int slave_ = -1;
  FILE* out_ = nullptr;
  SCREEN* screen_ = nullptr;
  Glyphs glyphs_;
  std::unique_ptr<Renderer> renderer_;
  ScreenPicture picture_;
};

TEST_F(RendererTest, AShowWithNothingChangedSendsNothing) {
  for (int i = 0; i < 3; ++i) {
    renderer_->show(picture_);
    EXPECT_EQ(sent(), "");
  }
  picture_.cursor_visible = true;
  renderer_->show(picture_);
  sent();
  renderer_->show(picture_);
  EXPECT_EQ(sent(), "");
}

struct ChangeCase {
  const char* name;
  std::function<void(ScreenPicture&)> change;
  std::string expected_part;  // bytes the change must send
};

TEST_F(RendererTest, EachChangeSendsWhatItNeeds) {
  const ChangeCase cases[] = {
      {"one cell", [](ScreenPicture& p) { p.cells[2][4] = 'x'; }, "x"},
      {"cursor shown, in its shape", [](ScreenPicture& p) { p.cursor_visible = true; },
       "\x1b[?25h"},
      {"the shape of a visible cursor",
       [](ScreenPicture& p) { p.cursor_shape = console::CursorShape::HalfBlock; }, "\x1b[2 q"},
      {"the shape back", [](ScreenPicture& p) { p.cursor_shape = console::CursorShape::Underline; },
       "\x1b[4 q"},
      {"cursor hidden", [](ScreenPicture& p) { p.cursor_visible = false; }, "\x1b[?25l"},
  };
  for (const ChangeCase& c : cases) {
    c.change(picture_);
    renderer_->show(picture_);
    const std::string bytes = sent();
    EXPECT_NE(bytes.find(c.expected_part), std::string::npos) << c.name;
    renderer_->show(picture_);
    EXPECT_EQ(sent(), "") << c.name << ", shown twice";
  }
}

TEST_F(RendererTest, AfterTheTerminalIsForgottenEverythingIsDrawnAgain) {
  renderer_->forget_terminal();
  renderer_->show(picture_);
  const std::string bytes = sent();
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos) << "no clear";
  EXPECT_NE(bytes.find('A'), std::string::npos) << "no cells";
}

struct ClearCase {
  const char* name;
  std::function<void(ScreenPicture&)> after_clear;  // what is written after the model's clear
  bool one_clear;                                   // the terminal is cleared, not erased by rows
};

// A page of text, then the model cleared and something written: a new page starts from the
// terminal's one clear; the same page again (a grid redrawn with one change) is only that change.
TEST_F(RendererTest, AClearedModelBecomesOneClearWhenThatIsCheaper) {
  const ClearCase cases[] = {
      {"a menu after a page",
       [](ScreenPicture& p) {
         for (int c = 20; c < 44; ++c) p.cells[4][c] = 'm';
       },
       true},
      {"nothing after a page", [](ScreenPicture&) {}, true},
      {"the page again, one cell changed",
       [](ScreenPicture& p) {
         for (auto& row : p.cells) row.fill('B');
         p.cells[7][7] = 'x';
       },
       false},
  };
  for (const ClearCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& row : picture_.cells) row.fill('B');
    renderer_->show(picture_);
    sent();
    for (auto& row : picture_.cells) row.fill(' ');
    ++picture_.clears;
    c.after_clear(picture_);
    renderer_->show(picture_);
    const std::string bytes = sent();
    EXPECT_EQ(clears(bytes), c.one_clear) << bytes;
    EXPECT_EQ(bytes.find("\x1b[K"), std::string::npos) << "a row erased: " << bytes;
    EXPECT_LT(bytes.size(), 60U) << bytes;
  }
}

// The terminal's one clear is written beside the library: what the terminal then shows must be
// the picture, cell for cell, with a visible cursor where the picture has it, whatever the
// cursor did before. Read back through a terminal emulator fed every byte since the terminal was
// forgotten.
TEST_F(RendererTest, PicturesAfterTheOneClearAreWhatTheTerminalShows) {
  std::unique_ptr<VTerm, void (*)(VTerm*)> emulator(vterm_new(25, 80), vterm_free);
  vterm_set_utf8(emulator.get(), 1);
  VTermScreen* screen = vterm_obtain_screen(emulator.get());
  vterm_screen_reset(screen, 1);
  const auto feed = [&] {
    const std::string bytes = sent();
    vterm_input_write(emulator.get(), bytes.data(), bytes.size());
  };
  const auto expect_shown = [&](const ScreenPicture& p) {
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, {row, column}, &cell);
        const std::uint32_t shown = cell.chars[0] == 0 ? ' ' : cell.chars[0];
        ASSERT_EQ(shown, p.cells[row][column]) << "row " << row + 1 << ", column " << column + 1;
      }
    }
    // A hidden cursor is left wherever the update ended: only a visible one has a place.
    if (!p.cursor_visible) return;
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(emulator.get()), &cursor);
    EXPECT_EQ(cursor.row + 1, p.cursor_row);
    EXPECT_EQ(cursor.col + 1, p.cursor_column);
  };
  renderer_->forget_terminal();
  renderer_->show(picture_);
  feed();

  struct Page {
    const char* name;
    int cursor_row;
    int cursor_column;
    bool cursor_visible;
  };
  const Page pages[] = {
      {"cursor hidden mid-screen", 17, 1, false},
      {"cursor shown where an answer is typed", 14, 38, true},
      {"cursor in the last column", 24, 80, true},
      {"cursor at the top left", 1, 1, false},
      {"cursor on the bottom row", 25, 1, true},
  };
  int page_number = 0;
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    // A full page, then the model cleared and a few rows of a new one. No run of one letter:
    // the library would send it as a repeat, which the emulator does not know.
    for (int row = 0; row < 25; ++row) {
      for (int c = 0; c < 80; ++c) picture_.cells[row][c] = 'a' + (row + c + page_number) % 26;
    }
    picture_.cursor_row = page.cursor_row;
    picture_.cursor_column = page.cursor_column;
    picture_.cursor_visible = page.cursor_visible;
    renderer_->show(picture_);
    feed();
    expect_shown(picture_);
    for (auto& row : picture_.cells) row.fill(' ');
    ++picture_.clears;
    // First text just beside where the cursor stood, reached from there by the shortest of
    // moves; then rows further down.
    const int beside = std::min(page.cursor_column + 1, 78);
    picture_.cells[page.cursor_row - 1][beside] = 'X';
    picture_.cells[page.cursor_row - 1][beside + 1] = 'Y';
    for (int row = page.cursor_row; row < 25; row += 3) {
      for (int c = 20; c < 40 + row; ++c) picture_.cells[row][c] = 'A' + c % 26;
    }
    // Shown where an answer is typed, wherever a hidden cursor was left.
    picture_.cursor_row = 14;
    picture_.cursor_column = 38;
    picture_.cursor_visible = true;
    renderer_->show(picture_);
    const std::string bytes = sent();
    EXPECT_TRUE(clears(bytes)) << "no clear";
    vterm_input_write(emulator.get(), bytes.data(), bytes.size());
    expect_shown(picture_);
    ++page_number;
  }
}

struct ShowingCase {
  const char* name;
  const char* type;
  bool shape_sent_again;  // the cursor's shape follows each showing of it
};

class RendererShowingTest : public RendererTest, public ::testing::WithParamInterface<ShowingCase> {
 protected:
  RendererShowingTest() { type_ = GetParam().type; }
};

// The cursor hidden and shown again in the same shape: where the terminal's showing of the
// cursor only shows it and stops its blinking, the shape stands and is not sent again; where
// it does more, the shape is sent after it.
TEST_P(RendererShowingTest, TheShapeIsSentAgainOnlyWhereShowingMayChangeIt) {
  picture_.cursor_visible = true;
  renderer_->show(picture_);
  EXPECT_NE(sent().find("\x1b[4 q"), std::string::npos) << "the first showing has no shape";
  picture_.cursor_visible = false;
  renderer_->show(picture_);
  sent();
  picture_.cursor_visible = true;
  renderer_->show(picture_);
  const std::string bytes = sent();
  EXPECT_NE(bytes.find("\x1b[?25h"), std::string::npos) << "not shown";
  EXPECT_EQ(bytes.find("\x1b[4 q") != std::string::npos, GetParam().shape_sent_again) << bytes;
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, RendererShowingTest,
                         ::testing::Values(ShowingCase{"xterm", "xterm-256color", false},
                                           ShowingCase{"tmux", "tmux-256color", true}),
                         [](const ::testing::TestParamInfo<ShowingCase>& terminal) {
                           return terminal.param.name;
                         });

// Only the cells that changed reach the library, so a change of one cell costs the same
// whatever else the picture holds; and what the library holds is always the whole picture.
TEST_F(RendererTest, OnlyTheChangedCellsAreHandedToTheLibrary) {
  for (auto& row : picture_.cells) row.fill('B');
  renderer_->show(picture_);
  sent();
  // A cell changed behind the renderer's back stays as it is: the renderer did not write it.
  mvwaddch(stdscr, 3, 3, 'Z');
  picture_.cells[10][10] = 'y';
  renderer_->show(picture_);
  EXPECT_EQ(static_cast<char>(mvwinch(stdscr, 3, 3) & A_CHARTEXT), 'Z');
  EXPECT_EQ(static_cast<char>(mvwinch(stdscr, 10, 10) & A_CHARTEXT), 'y');
  EXPECT_EQ(static_cast<char>(mvwinch(stdscr, 10, 11) & A_CHARTEXT), 'B');
}

}  // namespace
}  // namespace platform
