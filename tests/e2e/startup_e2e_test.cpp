// What the real program does before it starts: its command line, and the terminals it refuses
// with a one-line message before anything is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "directory_file.h"
#include "menu_screen.h"
#include "pty_session.h"
#include "support/same_directory.h"

using testing_support::same_directory;

namespace e2e {
namespace {

// Runs the real program once per case in a session on a pseudo-terminal, waits for it to exit by
// itself, then compares its status, output and error text with what the case expects. Two tables
// of cases drive parameterised tests, one for unusable terminals and one for command lines; the
// tests at the end cover printers that need a file made first or a standard output left on the
// terminal. No key is sent, so a program that went on to its menu would not end by itself. Refused
// terminals give status 1, refused command lines status 2.
int count_lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

struct Refusal {
  const char* name;
  PtyOptions options;
  const char* message_part;
};

class RefusedTerminal : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedTerminal, ExitsWithStatusOneAndALineOnStderrBeforeDrawing) {
  PtySession session(GetParam().options);
  // The status is empty when the program has not ended, so the assertion below has to come before
  // it is dereferenced.
  const std::optional<ExitStatus> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 1);
  EXPECT_NE(session.error_output().find(GetParam().message_part), std::string::npos)
      << session.error_output();
  // Newlines are counted, so the message must also end its line: text without a final newline
  // counts 0, and a second line makes 2.
  EXPECT_EQ(count_lines(session.error_output()), 1) << session.error_output();
  // Rows count from 1 and the bound is the case's own height, so the case with 23 rows reads rows
  // 1 to 23.
  for (int row = 1; row <= GetParam().options.rows; ++row) {
    EXPECT_EQ(session.row(row), "");
  }
  // When a case takes standard output off the terminal, stray bytes would not show in the rows
  // above, so the captured output is checked as well.
  EXPECT_EQ(session.output(), "");
  EXPECT_FALSE(session.on_alternate_screen());
  EXPECT_TRUE(same_modes(session.modes_at_start(), session.modes_now()));
}

// Changes the default options in one respect, so a refusal can only come from that change. The
// parameter is a plain function pointer, which a lambda converts to only if it captures nothing.
PtyOptions with(void (*change)(PtyOptions&)) {
  PtyOptions options;
  change(options);
  return options;
}

// The sizes 39 and 23 lie one below the minimum that the message names, 40 columns and 24 rows,
// while the other dimension keeps its default.
INSTANTIATE_TEST_SUITE_P(
    Terminals, RefusedTerminal,
    ::testing::Values(
        Refusal{"StdinNotATerminal", with([](PtyOptions& o) { o.stdin_not_a_terminal = true; }),
                "must be a terminal"},
        Refusal{"StdoutNotATerminal", with([](PtyOptions& o) { o.stdout_not_a_terminal = true; }),
                "must be a terminal"},
        Refusal{"ThirtyNineColumns", with([](PtyOptions& o) { o.columns = 39; }), "40 columns"},
        Refusal{"TwentyThreeRows", with([](PtyOptions& o) { o.rows = 23; }), "24 rows"},
        Refusal{"DumbTerminal", with([](PtyOptions& o) { o.term = "dumb"; }),
                "cannot move the cursor"},
        Refusal{"UnknownTerminal", with([](PtyOptions& o) { o.term = "no-such-terminal-type"; }),
                "unknown"},
        Refusal{"EmptyTerm", with([](PtyOptions& o) { o.term = ""; }), "TERM is not set"}),
    [](const ::testing::TestParamInfo<Refusal>& param_info) { return param_info.param.name; });

struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  const char* on_stdout;  // part of what standard output shows, or ""
  // Part of standard error; unlike on_stdout, "" here demands that nothing at all is written.
  const char* on_stderr;
};

class CommandLineEndToEnd : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineEndToEnd, EndsWithItsStatusWithoutTakingTheTerminal) {
  PtyOptions options;
  options.arguments = GetParam().arguments;
  // Keeps the text of --help and --version apart from the terminal. It also proves the order of
  // the checks: a program that went on to start would refuse this output with status 1, not end
  // with 0 or 2.
  options.stdout_not_a_terminal = true;
  PtySession session(options);
  const std::optional<ExitStatus> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, GetParam().status);
  EXPECT_NE(session.output().find(GetParam().on_stdout), std::string::npos) << session.output();
  EXPECT_NE(session.error_output().find(GetParam().on_stderr), std::string::npos)
      << session.error_output();
  // Searching for an empty string succeeds at position 0 in any text, so the check above proves
  // nothing for these cases.
  if (*GetParam().on_stderr == '\0') {
    EXPECT_EQ(session.error_output(), "");
  }
}

// The printer cases spell the protected files in different ways, in upper or lower case and with a
// leading "./", and each message quotes the name as it was typed.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineEndToEnd,
    ::testing::Values(
        CommandLineCase{"Help", {"--help"}, 0, "--printer=DEST", ""},
        CommandLineCase{"Version", {"--version"}, 0, "korvent-reorg ", ""},
        CommandLineCase{"UnknownOption", {"--colour"}, 2, "", "unknown option '--colour'"},
        CommandLineCase{"VersionAbbreviated", {"--vers"}, 0, "Copyright (c) 2026", ""},
        CommandLineCase{"StrayArgument", {"KORVENT.DIR"}, 2, "", "unexpected argument"},
        CommandLineCase{"PrinterWithoutDestination", {"--printer"}, 2, "", "--printer=DEST"},
        CommandLineCase{"MissingDirectory",
                        {"--directory=/nonexistent/korvent"},
                        2,
                        "",
                        "cannot work in '/nonexistent/korvent': No such file or directory"},
        CommandLineCase{"PrinterIsTheDirectoryFile",
                        {"--printer=KORVENT.DIR"},
                        2,
                        "",
                        "printer 'KORVENT.DIR' is the directory file or its journal"},
        CommandLineCase{"PrinterIsTheJournal",
                        {"-p", "./korvent.dir-journal"},
                        2,
                        "",
                        "printer './korvent.dir-journal' is the directory file or its journal"},
        CommandLineCase{"PrinterUnderDevThatIsMissing",
                        {"--printer=/dev/korvent-no-such-lp"},
                        2,
                        "",
                        "printer '/dev/korvent-no-such-lp': No such file or directory; a name "
                        "under /dev is a device and is never made a file"},
        CommandLineCase{"PrinterIsATerminal",
                        {"--printer=/dev/tty"},
                        2,
                        "",
                        "printer '/dev/tty' is a terminal, not a printer"},
        CommandLineCase{"DirectoryThatIsAFile",
                        {"-C", "/dev/null"},
                        2,
                        "",
                        "cannot work in '/dev/null': Not a directory"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& param_info) {
      // GoogleTest appends this to the test's name, as in
      // Options/CommandLineEndToEnd.EndsWithItsStatusWithoutTakingTheTerminal/Help, so each name
      // must be unique and free of spaces and punctuation.
      return param_info.param.name;
    });

// The directory file reached through another name of the same file, in the folder that
// --directory names: refused before anything is drawn, and the file keeps its bytes.
TEST(PrinterOption, RefusesTheDirectoryFileUnderAnyName) {
  testing_support::TempFolder folder{"korvent-printer-name"};
  const std::string directory = initialised_directory({"Alpha"});
  write_file(folder / "korvent.dir", directory);
  // A hard link shares the file but not its name, so comparing names cannot detect it. The file
  // must be written first, since a link needs an existing target.
  std::filesystem::create_hard_link(folder / "korvent.dir", folder / "copy.prn");
  PtyOptions options;
  options.arguments = {"-C", folder.path().string(), "--printer=copy.prn"};
  PtySession session(options);
  const std::optional<ExitStatus> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 2);
  // The whole text is compared, which also fixes the program's prefix, the name as typed and the
  // final newline.
  EXPECT_EQ(session.error_output(),
            "korvent-reorg: printer 'copy.prn' is the directory file or its journal, never a "
            "print file\n");
  EXPECT_TRUE(same_directory(read_file(folder / "korvent.dir"), directory));
}

// Standard output as the printer, when it is the terminal: refused, for an action as for the
// screen, before anything is drawn.
TEST(PrinterOption, RefusesStandardOutputThatIsTheTerminal) {
  // The first list asks for the print action, the second would open the screen; the last argument,
  // "-" or "--printer=-", tells them apart in a failure.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--print", "-p", "-"}, std::vector<std::string>{"--printer=-"}}) {
    // The defaults leave standard output on the terminal, which is the condition under test here.
    PtyOptions options;
    options.arguments = arguments;
    PtySession session(options);
    const std::optional<ExitStatus> status = session.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 2) << arguments.back();
    EXPECT_TRUE(session.error_output().starts_with(
        "korvent-reorg: printer '-' is standard output, a terminal"))
        << session.error_output();
    EXPECT_EQ(count_lines(session.error_output()), 1) << session.error_output();
    EXPECT_EQ(session.output(), "") << arguments.back();
  }
}

}  // namespace
}  // namespace e2e
