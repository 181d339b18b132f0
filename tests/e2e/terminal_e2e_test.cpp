// The real terminal through the real program: terminal types and sizes, the keys of the answer
// dialogue as terminals send them, the cursor, signals, hang-up, suspend, resize and crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "directory_file.h"
#include "menu_screen.h"
#include "pty_session.h"

namespace e2e {
namespace {

std::string indent(int columns, std::string_view text) {
  return std::string(columns, ' ') + std::string(text);
}

// --- terminal types and sizes -------------------------------------------------------------

// Light grey on black, the colours of every cell on a terminal that has colours.
constexpr CellColours kCellColours{7, 0};

// The first cell (as "row,column") whose colours are not `colours`; "" when every one has them.
std::string first_cell_not_in(const PtySession& session, CellColours colours, int rows = 25,
                              int columns = 80) {
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const CellColours cell = session.colours(row, column);
      if (cell.foreground != colours.foreground || cell.background != colours.background) {
        return std::to_string(row) + "," + std::to_string(column);
      }
    }
  }
  return "";
}

struct TerminalCase {
  const char* name;
  const char* term;
  int rows;
  int columns;
  bool colours;
};

class TerminalTypes : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalTypes, ShowTheMenuInPlaceAndEndOnRowTwoAfterChoiceZero) {
  PtyOptions options;
  options.term = GetParam().term;
  options.rows = GetParam().rows;
  options.columns = GetParam().columns;
  PtySession session(options);
  ASSERT_TRUE(wait_for_selection_prompt(session));
  for (const PlacedText& line : kFirstMenu) {
    EXPECT_EQ(session.text(line.row, line.column, static_cast<int>(line.text.size())), line.text)
        << "row " << line.row << "\n"
        << session.screen_dump();
  }
  const CellColours every_cell = GetParam().colours ? kCellColours : CellColours{};
  EXPECT_EQ(first_cell_not_in(session, every_cell, options.rows, options.columns), "");
  session.send("0\r");
  ASSERT_TRUE(ended_cleanly(session));
  EXPECT_EQ(session.row(2), "");
  EXPECT_EQ(session.cursor().row, 2);
  EXPECT_EQ(session.cursor().column, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalTypes,
    ::testing::Values(TerminalCase{"Xterm256", "xterm-256color", 25, 80, true},
                      TerminalCase{"Screen", "screen", 25, 80, true},
                      TerminalCase{"Tmux", "tmux-256color", 25, 80, true},
                      TerminalCase{"LinuxConsole", "linux", 25, 80, true},
                      TerminalCase{"Vt100WithoutColours", "vt100", 25, 80, false},
                      TerminalCase{"TwentyFourRows", "xterm-256color", 24, 80, true},
                      TerminalCase{"LargerThanTheScreen", "xterm-256color", 50, 132, true}),
    [](const ::testing::TestParamInfo<TerminalCase>& param_info) { return param_info.param.name; });

// Below 80 columns the line width is 40: the title fills row 2 from column 15 to 40 and runs
// on into row 3, and the first menu line no longer fits behind column 21.
TEST(TerminalWidth, FortyToSeventyNineColumnsGiveTheFortyColumnLineWidth) {
  PtyOptions options;
  options.columns = 60;
  PtySession session(options);
  ASSERT_TRUE(session.wait_for_text(3, 1, "KORVENT.DIR Dialing Directory"))
      << session.screen_dump();
  EXPECT_EQ(session.row(2), indent(14, "Program to reorganize the"));
  session.send("0\r");
  ASSERT_TRUE(ended_cleanly(session));
}

TEST(TerminalLocale, WithoutUtf8TheProgramStillRunsInAscii) {
  PtyOptions options;
  options.locale = "C";
  PtySession session(options);
  ASSERT_TRUE(wait_for_selection_prompt(session));
  EXPECT_EQ(session.row(5), indent(20, "<0> To terminate program"));
  session.send("0\r");
  ASSERT_TRUE(ended_cleanly(session));
}

// --- keys and the cursor ------------------------------------------------------------------

struct TypingCase {
  const char* name;
  std::vector<std::string_view> keys;   // sent one after another
  std::string_view shown;               // the answer as it stands at the prompt afterwards
  bool rings = false;                   // whether the error tone sounds among them
  std::string_view before_escape = {};  // the answer shown when a lone Esc is sent
};

class TypedAnswer : public ::testing::TestWithParam<TypingCase> {};

TEST_P(TypedAnswer, EditsTheAnswerAsTheKeysSay) {
  PtySession session;
  ASSERT_TRUE(wait_for_selection_prompt(session));
  const auto prompt_row_with = [](std::string_view answer) {
    std::string row = indent(20, "Enter Selection: ") + std::string(answer);
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  };
  for (std::string_view key : GetParam().keys) {
    // A lone Esc counts as the Esc key once the short delay has passed; the key after it must
    // not come sooner, or the two are Alt with that key.
    const bool lone_escape = key == keys::kEscape;
    if (lone_escape) {
      ASSERT_TRUE(session.wait_for(
          [&] { return session.row(kPromptRow) == prompt_row_with(GetParam().before_escape); }));
    }
    session.send(key);
    if (lone_escape) {
      ASSERT_TRUE(session.wait_for([&] { return session.row(kPromptRow) == prompt_row_with(""); }))
          << session.screen_dump();
    }
  }
  const std::string expected = prompt_row_with(GetParam().shown);
  EXPECT_TRUE(session.wait_for([&] { return session.row(kPromptRow) == expected; }))
      << GetParam().name << "\n"
      << session.screen_dump();
  EXPECT_EQ(session.bells() > 0, GetParam().rings);
  session.send(keys::kCtrlC);
  ASSERT_TRUE(ended_cleanly(session));
}

// Each case ends with a key that changes the answer, so that all keys before it have been
// taken when the answer shows.
INSTANTIATE_TEST_SUITE_P(
    Keys, TypedAnswer,
    ::testing::Values(
        TypingCase{
            .name = "LeftThenOverwrite", .keys = {"1", "2", keys::kLeft, "3"}, .shown = "13"},
        TypingCase{.name = "InsertKey",
                   .keys = {"1", "3", keys::kLeft, keys::kInsert, "2"},
                   .shown = "123"},
        TypingCase{
            .name = "BackspaceByte127", .keys = {"1", "2", "3", keys::kBackspace}, .shown = "12"},
        TypingCase{.name = "DeleteKey",
                   .keys = {"1", "2", "3", keys::kLeft, keys::kLeft, keys::kDelete},
                   .shown = "13"},
        TypingCase{.name = "EndKey",
                   .keys = {"1", "2", keys::kLeft, keys::kLeft, keys::kEnd, "3"},
                   .shown = "123"},
        TypingCase{.name = "CtrlEndErasesToTheEnd",
                   .keys = {"1", "2", "3", keys::kLeft, keys::kLeft, keys::kCtrlEnd},
                   .shown = "1"},
        TypingCase{.name = "LoneEscapeErases",
                   .keys = {"1", "2", keys::kEscape, "3"},
                   .shown = "3",
                   .before_escape = "12"},
        TypingCase{.name = "RefusedKeysChangeNothing",
                   .keys = {"1", keys::kHome, keys::kUp, keys::kDown, keys::kF1, keys::kPageUp,
                            keys::kCtrlLeft, keys::kCtrlHome, "2"},
                   .shown = "12",
                   .rings = true},
        TypingCase{.name = "AltLetterIsRefused",
                   .keys = {"1", "\x1bx", "2"},
                   .shown = "12",
                   .rings = true},
        TypingCase{
            .name = "AltSpaceIsRefused", .keys = {"1", "\x1b ", "2"}, .shown = "12", .rings = true},
        // keys the terminal's description leaves out: each whole sequence is one refused key
        TypingCase{.name = "UndescribedSequencesTypeNothing",
                   .keys = {"1", "\x1b[99~", "\x1b[15;9~", "\x1bO9z", "2"},
                   .shown = "12",
                   .rings = true},
        TypingCase{.name = "Cp437Letter",
                   .keys = {"\xc3\xa9", "\xe2\x95\x94"},
                   .shown = "\xc3\xa9\xe2\x95\x94"},
        TypingCase{.name = "CharacterOutsideTheCodePage",
                   .keys = {"1", "\xe2\x82\xac", "2"},
                   .shown = "12",
                   .rings = true}),
    [](const ::testing::TestParamInfo<TypingCase>& param_info) { return param_info.param.name; });

// The style of the last cursor shape control (ESC [ n SP q) in the bytes from `from` on, or
// "none" when there is none.
std::string last_cursor_style(const std::string& bytes, std::size_t from = 0) {
  std::string style = "none";
  for (std::size_t at = bytes.find("\x1b[", from); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
    if (end > at + 2 && bytes.compare(end, 2, " q") == 0)
      style = bytes.substr(at + 2, end - at - 2);
  }
  return style;
}

// The terminal's own default shape (style 0) is given back at the end, where the terminal can
// change the shape at all; the steady block of insert mode is not left behind.
TEST(TerminalCursor, TheTerminalGetsItsOwnDefaultShapeBackAtTheEnd) {
  const struct {
    const char* term;
    const char* style_at_end;
  } cases[] = {{"xterm-256color", "0"}, {"tmux-256color", "0"}, {"linux", "none"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    PtyOptions options;
    options.term = c.term;
    PtySession session(options);
    ASSERT_TRUE(wait_for_selection_prompt(session));
    session.send(keys::kInsert);
    session.send("\r");
    ASSERT_TRUE(ended_cleanly(session));
    EXPECT_EQ(last_cursor_style(session.terminal_bytes()), c.style_at_end);
  }
}

// A terminal without cursor shapes shows insert mode as its very visible cursor, and the normal
// one again when insert mode ends; one whose very visible cursor is its normal one, or that has
// none, gets neither.
TEST(TerminalCursor, InsertModeIsTheVeryVisibleCursorWhereThereAreNoShapes) {
  const struct {
    const char* term;
    const char* very_visible;  // "" where no cue can be given
    const char* normal;
  } cases[] = {{"screen", "\x1b[34l", "\x1b[34h"},
               {"linux", "\x1b[?25h\x1b[?8c", "\x1b[?25h\x1b[?0c"},
               {"vt100", "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    PtyOptions options;
    options.term = c.term;
    PtySession session(options);
    ASSERT_TRUE(wait_for_selection_prompt(session));
    const std::size_t before_insert = session.terminal_bytes().size();
    session.send("1");
    ASSERT_TRUE(session.wait_for_text(kPromptRow, kAnswerColumn, "1"));
    session.send(keys::kInsert);
    session.send("2");
    ASSERT_TRUE(session.wait_for_text(kPromptRow, kAnswerColumn, "12")) << session.screen_dump();
    const std::string in_insert_mode = session.terminal_bytes().substr(before_insert);
    const std::size_t before_end = session.terminal_bytes().size();
    session.send(keys::kInsert);
    session.send("3");
    ASSERT_TRUE(session.wait_for_text(kPromptRow, kAnswerColumn, "123")) << session.screen_dump();
    const std::string after_insert_mode = session.terminal_bytes().substr(before_end);
    if (*c.very_visible != '\0') {
      EXPECT_NE(in_insert_mode.find(c.very_visible), std::string::npos);
      EXPECT_NE(after_insert_mode.find(c.normal), std::string::npos);
    } else {
      EXPECT_EQ(in_insert_mode.find("\x1b[?25h"), std::string::npos);
    }
    session.send(std::string(3, '\x7f') + "0\r");
    ASSERT_TRUE(ended_cleanly(session));
  }
}

TEST(TerminalCursor, UnderlineWhileTypingBlockInInsertModeVisibleAtTheEnd) {
  PtySession session;
  ASSERT_TRUE(wait_for_selection_prompt(session));
  // The prompt and the cursor's shape may reach the terminal in two reads.
  EXPECT_TRUE(session.wait_for([&] { return session.cursor().visible; }));
  EXPECT_TRUE(session.wait_for([&] { return session.cursor().shape == 2; }));  // underline
  session.send(keys::kInsert);
  ASSERT_TRUE(session.wait_for([&] { return session.cursor().shape == 1; }))  // block
      << session.screen_dump();
  session.send("\r");  // Enter switches insert mode off; the empty answer is 0
  ASSERT_TRUE(ended_cleanly(session));
}

// --- signals and the end of the terminal ------------------------------------------------------

class BreakSignal : public ::testing::TestWithParam<int> {};

// A request to stop from another process ends as the Break does, with the signal's own status
// (128 + its number), so that a script tells a stopped run from a finished one.
TEST_P(BreakSignal, AtThePromptEndsWithBreakTheSignalsStatusAndModesRestored) {
  PtySession session;
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.kill(GetParam());
  ASSERT_TRUE(ended_with(session, 128 + GetParam(), ""));
  EXPECT_EQ(session.row(15), "*Break*");
  EXPECT_EQ(session.row(14), indent(20, "Enter Selection:"));
}

INSTANTIATE_TEST_SUITE_P(Signals, BreakSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return std::string(sigabbrev_np(param_info.param));
                         });

bool shows_anywhere(const PtySession& session, std::string_view text) {
  for (int row = 1; row <= 25; ++row) {
    if (session.row(row).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// A request to stop that comes once the sort has its answer waits for the next Break check (the
// bell after the write-back, or the menu's prompt): the directory is written whole first. The
// sort is too quick to aim the signal into the write-back itself; the flag-only handlers are
// what makes that safe.
TEST_P(BreakSignal, AfterTheSortAnswerTheDirectoryIsWrittenWhole) {
  PtySession session;
  const std::filesystem::path file = session.directory() / "KORVENT.DIR";
  write_file(file, initialised_directory({"Zulu", "Alpha", "Mike"}));
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send("3\r");
  ASSERT_TRUE(session.wait_for_text(17, 1, "Are you sure you want to sort"))
      << session.screen_dump();
  session.send("Y\r");
  ASSERT_TRUE(session.wait_for_text(19, 1, "Sorting KORVENT.DIR")) << session.screen_dump();
  session.kill(GetParam());
  ASSERT_TRUE(ended_with(session, 128 + GetParam(), ""));
  EXPECT_TRUE(shows_anywhere(session, "*Break*")) << session.screen_dump();
  const std::string sorted = read_file(file);
  ASSERT_EQ(sorted.size(), kRecords * kRecordBytes);
  EXPECT_EQ(entry_name(sorted, 1).substr(0, 5), "Alpha");
  EXPECT_EQ(entry_name(sorted, 2).substr(0, 4), "Mike");
  EXPECT_EQ(entry_name(sorted, 3).substr(0, 4), "Zulu");
  for (int entry = 4; entry <= 60; ++entry) {
    EXPECT_EQ(entry_name(sorted, entry).substr(0, 5), "-----") << entry;
  }
}

// Whether the process still runs (not ended, not yet reaped); it may vanish while we look.
bool still_running(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  char text[512];
  const ssize_t length = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (length <= 0) {
    return false;
  }
  const std::string_view stat(text, static_cast<std::size_t>(length));
  const std::size_t paren = stat.rfind(')');
  return paren != std::string_view::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// The first request ends the run; the ones that keep coming while the program gives the
// terminal back and returns must not kill it: it exits, with the first request's status.
TEST_P(BreakSignal, RequestsThatKeepComingDuringTheEndDoNotKillIt) {
  PtySession session;
  ASSERT_TRUE(wait_for_selection_prompt(session));
  while (still_running(session.pid())) {
    for (int burst = 0; burst < 20; ++burst) {
      ::kill(session.pid(), GetParam());
    }
    session.pump();
  }
  ASSERT_TRUE(ended_with(session, 128 + GetParam(), ""));
  EXPECT_EQ(session.row(15), "*Break*");
}

TEST(TerminalHangUp, ClosingTheTerminalEndsTheProgramWithStatusZero) {
  PtySession session;
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.hang_up();
  const std::optional<ExitStatus> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
}

// --- the cells' colours -------------------------------------------------------------------

// The attribute and colour controls (SGR) among `bytes`, in order.
std::vector<std::string> graphic_renditions(const std::string& bytes) {
  static const std::regex kRendition("\x1b\\[[0-9;]*m");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), kRendition);
       it != std::sregex_iterator(); ++it) {
    found.push_back(it->str());
  }
  return found;
}

struct ColourCase {
  const char* name;
  const char* term;
  // The terminal erases in the colours in force: the program sets them once, by itself, and
  // nothing resets them until the end.
  bool set_once;
};

class TerminalColours : public ::testing::TestWithParam<ColourCase> {};

// Every cell is light grey on black from the first paint on and through every redraw: the
// updates of a move, a resize, the one line of a terminal too small, a suspend and the resume.
// A suspend gives the terminal its own colours back.
TEST_P(TerminalColours, EveryCellIsLightGreyOnBlackThroughEveryRedraw) {
  PtyOptions options;
  options.term = GetParam().term;
  PtySession session(options);
  write_file(session.directory() / "KORVENT.DIR", initialised_directory({"Zulu", "Alpha"}));
  ASSERT_TRUE(wait_for_selection_prompt(session));
  EXPECT_EQ(first_cell_not_in(session, kCellColours), "") << "the first menu";
  if (GetParam().set_once) {
    const std::vector<std::string> set = graphic_renditions(session.terminal_bytes());
    EXPECT_EQ(std::count(set.begin(), set.end(), "\x1b[37m"), 1);
    EXPECT_EQ(std::count(set.begin(), set.end(), "\x1b[40m"), 1);
    EXPECT_EQ(std::count(set.begin(), set.end(), "\x1b[39;49m"), 0) << "a colour reset";
  }

  const std::size_t updates_from = session.terminal_bytes().size();
  session.send("1\r");
  ASSERT_TRUE(session.wait_for_text(16, 1, "Enter number")) << session.screen_dump();
  session.send("5\r");
  ASSERT_TRUE(session.wait_for_text(17, 1, "Enter number")) << session.screen_dump();
  session.send("7\r");
  ASSERT_TRUE(session.wait_for([&] { return session.row(17).empty(); })) << session.screen_dump();
  session.send("\r");
  ASSERT_TRUE(wait_for_selection_prompt(session));
  EXPECT_EQ(first_cell_not_in(session, kCellColours), "") << "after a move";
  if (GetParam().set_once) {
    EXPECT_EQ(graphic_renditions(session.terminal_bytes().substr(updates_from)),
              std::vector<std::string>{});
  }

  session.resize(30, 100);
  ASSERT_TRUE(session.wait_for_text(7, 21, "<1> To move")) << session.screen_dump();
  EXPECT_TRUE(wait_for_selection_prompt(session));
  EXPECT_EQ(first_cell_not_in(session, kCellColours, 30, 100), "") << "after a resize";
  session.resize(20, 60);
  ASSERT_TRUE(session.wait_for_text(1, 1, "korvent-reorg needs")) << session.screen_dump();
  EXPECT_EQ(first_cell_not_in(session, kCellColours, 20, 60), "") << "the size notice";
  session.resize(25, 80);
  ASSERT_TRUE(wait_for_selection_prompt(session));
  EXPECT_EQ(first_cell_not_in(session, kCellColours), "") << "large enough again";

  const std::size_t stopped_from = session.terminal_bytes().size();
  ::kill(session.pid(), SIGTSTP);
  ASSERT_TRUE(session.wait_for([&] { return process_state(session.pid()) == "T"; }));
  session.pump();
  const std::vector<std::string> at_stop =
      graphic_renditions(session.terminal_bytes().substr(stopped_from));
  ASSERT_FALSE(at_stop.empty());
  EXPECT_TRUE(at_stop.back() == "\x1b[m" || at_stop.back() == "\x1b[39;49m") << at_stop.back();
  const std::size_t resumed_from = session.terminal_bytes().size();
  session.kill_job(SIGCONT);
  ASSERT_TRUE(session.wait_for([&] {
    return session.terminal_bytes().find("Enter Selection", resumed_from) != std::string::npos;
  }));
  ASSERT_TRUE(wait_for_selection_prompt(session));
  EXPECT_EQ(first_cell_not_in(session, kCellColours), "") << "after the resume";
  session.send("0\r");
  ASSERT_TRUE(ended_cleanly(session));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalColours,
                         ::testing::Values(ColourCase{"Xterm256", "xterm-256color", true},
                                           ColourCase{"LinuxConsole", "linux", true},
                                           ColourCase{"ScreenWithoutBce", "screen", false},
                                           ColourCase{"TmuxWithoutBce", "tmux-256color", false}),
                         [](const ::testing::TestParamInfo<ColourCase>& param_info) {
                           return param_info.param.name;
                         });

TEST(TerminalResize, RepaintsThePictureAtTheTopLeftAndKeepsTheLineWidth) {
  PtySession session;
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.resize(30, 100);
  ASSERT_TRUE(session.wait_for_text(7, 21, "<1> To move (swap) directory entries within directory"))
      << session.screen_dump();
  EXPECT_TRUE(wait_for_selection_prompt(session));
  session.send("0\r");
  ASSERT_TRUE(ended_cleanly(session));
}

// Made smaller during the run than the screen of the mode chosen at start, the terminal shows
// one line saying so in place of a cut picture, while keys typed still count; once it is large
// enough again, the picture comes back as it is, what was typed meanwhile included.
struct ShrinkCase {
  const char* name;
  int columns;  // at start, which chooses the mode
  int small_rows;
  int small_columns;
  const char* notice;
  int large_rows;
  int large_columns;
};

class TerminalTooSmall : public ::testing::TestWithParam<ShrinkCase> {};

// The selection prompt is up, in whichever row the mode puts it, with the cursor behind it.
bool selection_prompt_shown(const PtySession& session) {
  constexpr std::string_view kPrompt = "Enter Selection:";  // a row is read without its blank end
  const Cursor cursor = session.cursor();
  const std::string row = session.row(cursor.row);
  return cursor.visible && row.ends_with(kPrompt) &&
         static_cast<int>(row.size()) + 2 == cursor.column;
}

TEST_P(TerminalTooSmall, ShowsOneLineUntilTheScreenFitsAgain) {
  const ShrinkCase& c = GetParam();
  PtyOptions options;
  options.columns = c.columns;
  PtySession session(options);
  ASSERT_TRUE(session.wait_for([&] { return selection_prompt_shown(session); }))
      << session.screen_dump();
  std::vector<std::string> expected;
  for (int row = 1; row <= 24; ++row) expected.push_back(session.row(row));
  const Cursor answer = session.cursor();
  std::string& answer_row = expected[answer.row - 1];
  answer_row.resize(answer.column - 1, ' ');
  answer_row += "12";

  session.resize(c.small_rows, c.small_columns);
  ASSERT_TRUE(session.wait_for([&] { return session.row(1) == c.notice; }))
      << session.screen_dump();
  for (int row = 2; row <= c.small_rows; ++row) EXPECT_EQ(session.row(row), "") << row;
  EXPECT_FALSE(session.cursor().visible);
  session.send("12");
  session.pump();
  EXPECT_EQ(session.row(1), c.notice) << session.screen_dump();

  session.resize(c.large_rows, c.large_columns);
  ASSERT_TRUE(session.wait_for([&] { return session.row(answer.row) == answer_row; }))
      << session.screen_dump();
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(session.row(row), expected[row - 1]) << row;
  EXPECT_TRUE(session.wait_for([&] { return session.cursor().visible; }));
  EXPECT_EQ(session.cursor().row, answer.row);
  EXPECT_EQ(session.cursor().column, answer.column + 2);
  session.send(std::string(2, '\x7f') + "0\r");
  ASSERT_TRUE(ended_cleanly(session));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TerminalTooSmall,
    ::testing::Values(ShrinkCase{"NarrowerThanEighty", 80, 20, 60,
                                 "korvent-reorg needs 80x24, the terminal is 60x20", 25, 80},
                      ShrinkCase{"OneRowShort", 80, 23, 80,
                                 "korvent-reorg needs 80x24, the terminal is 80x23", 30, 100},
                      ShrinkCase{"FortyColumnModeNarrowerThanForty", 60, 24, 39,
                                 "needs 40x24, the terminal is 39x24", 24, 45}),
    [](const ::testing::TestParamInfo<ShrinkCase>& param_info) { return param_info.param.name; });

// SIGTSTP, or the terminal's suspend character typed into an answer, stops the program with the
// terminal given back; SIGCONT takes it again and redraws the screen as it was, the answer
// typed so far included and the suspend character not in it. Every suspend does so, not only
// the first: the stop is taken over again after each.
class TerminalSuspend : public ::testing::TestWithParam<bool> {
 protected:
  // The signal goes to the program alone, as another process sends it.
  void suspend(PtySession& session, pid_t program) const {
    if (GetParam()) {
      session.send("\x1a");  // Ctrl+Z, the suspend character of a terminal's usual settings
    } else {
      ::kill(program, SIGTSTP);
    }
  }
};

// Stopped with the terminal as the shell had it: the normal screen, its modes, its cursor.
::testing::AssertionResult stopped_with_the_terminal_given_back(PtySession& session,
                                                                std::size_t stopped_from) {
  if (!session.wait_for([&] { return process_state(session.pid()) == "T"; })) {
    return ::testing::AssertionFailure() << "not stopped";
  }
  session.pump();
  if (session.on_alternate_screen()) {
    return ::testing::AssertionFailure() << "stopped on the alternate screen";
  }
  if (!same_modes(session.modes_at_start(), session.modes_now())) {
    return ::testing::AssertionFailure() << "stopped with the terminal's modes changed";
  }
  if (last_cursor_style(session.terminal_bytes(), stopped_from) != "0") {
    return ::testing::AssertionFailure() << "stopped without the shell's own cursor shape";
  }
  return ::testing::AssertionSuccess();
}

TEST_P(TerminalSuspend, EverySuspendGivesTheTerminalBackAndEveryResumeRedraws) {
  PtySession session;
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send("12");
  ASSERT_TRUE(session.wait_for_text(kPromptRow, kAnswerColumn, "12"));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("suspend " + std::to_string(round));
    const std::size_t stopped_from = session.terminal_bytes().size();
    suspend(session, session.pid());
    ASSERT_TRUE(stopped_with_the_terminal_given_back(session, stopped_from));
    const std::size_t resumed_from = session.terminal_bytes().size();
    session.kill_job(SIGCONT);
    ASSERT_TRUE(session.wait_for([&] { return session.on_alternate_screen(); }));
    EXPECT_TRUE(session.wait_for_text(5, 21, "<0> To terminate program"));
    EXPECT_TRUE(session.wait_for_text(kPromptRow, kAnswerColumn, "12"));
    EXPECT_EQ(session.row(kPromptRow), indent(20, "Enter Selection: 12")) << session.screen_dump();
    EXPECT_TRUE(session.wait_for(  // underline again; it may come in a read after the text
        [&] { return last_cursor_style(session.terminal_bytes(), resumed_from) == "4"; }));
  }
  session.send(std::string(2, '\x7f') + "0\r");
  ASSERT_TRUE(ended_cleanly(session));
}

// Started by a script (as `make run` or any wrapper starts it), a suspend stops the whole job:
// the script stops too, so the shell that started it sees a stopped job and gives its prompt;
// continued as `fg` continues the job, the program redraws its screen and goes on.
TEST_P(TerminalSuspend, UnderAScriptStopsTheWholeJob) {
  PtyOptions options;
  options.binary = "/bin/sh";
  const char* program_binary = std::getenv("KORVENT_BINARY");
  ASSERT_NE(program_binary, nullptr);
  // Not the script's last command, so the shell does not make itself the program: it waits.
  options.arguments = {"-c", "\"$0\"; exit $?", program_binary};
  PtySession session(options);
  ASSERT_TRUE(wait_for_selection_prompt(session));
  const pid_t program = first_child_of(session.pid());
  ASSERT_GT(program, 0);
  suspend(session, program);
  ASSERT_TRUE(session.wait_for([&] { return process_state(program) == "T"; }))
      << "the program is not stopped";
  EXPECT_TRUE(stopped_with_the_terminal_given_back(session, 0)) << "the script";
  session.kill_job(SIGCONT);
  ASSERT_TRUE(session.wait_for([&] { return session.on_alternate_screen(); }));
  EXPECT_TRUE(session.wait_for_text(5, 21, "<0> To terminate program")) << session.screen_dump();
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send("0\r");
  ASSERT_TRUE(ended_cleanly(session));
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalSuspend, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param_info) {
                           return std::string(param_info.param ? "SuspendCharacter" : "Signal");
                         });

TEST(TerminalCrash, RestoresTheModesBeforeDying) {
  PtySession session;
  ASSERT_TRUE(wait_for_selection_prompt(session));
  ASSERT_FALSE(same_modes(session.modes_at_start(), session.modes_now()));  // raw while running
  session.kill(SIGSEGV);
  const std::optional<ExitStatus> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->exited);
  EXPECT_EQ(status->signal, SIGSEGV);
  EXPECT_FALSE(session.on_alternate_screen());
  EXPECT_TRUE(session.cursor().visible);
  EXPECT_EQ(last_cursor_style(session.terminal_bytes()), "0");
  EXPECT_TRUE(same_modes(session.modes_at_start(), session.modes_now()));
}

}  // namespace
}  // namespace e2e
