// What the renderer sends a terminal (an xterm on a pseudo-terminal) for each kind of change.
#include "terminal/renderer.h"

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace platform {
namespace {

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
    screen_ = newterm("xterm-256color", out_, out_);
    ASSERT_NE(screen_, nullptr);
    set_term(screen_);
    curs_set(0);
    glyphs_ = locale_glyphs();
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
    EXPECT_EQ(bytes.find("\x1b[2J") != std::string::npos, c.one_clear) << bytes;
    EXPECT_EQ(bytes.find("\x1b[K"), std::string::npos) << "a row erased: " << bytes;
    EXPECT_LT(bytes.size(), 60U) << bytes;
  }
}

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
