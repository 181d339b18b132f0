// The command-line actions of the real program run as a script runs them: no terminal at all (a
// session of its own, standard input from /dev/null, standard output and error into pipes or
// files, no TERM), and the same results as the screen's operations in a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "directory_file.h"
#include "entry_images.h"
#include "menu_screen.h"
#include "pty_session.h"
#include "support/same_directory.h"

using testing_support::same_directory;

// The C library defines this array but need not declare it in a header, so the declaration stands
// here, outside the namespaces, to name the global one. environment_without_term() reads it.
extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Where the program's standard output goes.
enum class Output {
  Pipe,           // read back as `output`
  ClosedPipe,     // a pipe whose reader has already gone
  Full,           // /dev/full
  DirectoryFile,  // appended to the folder's KORVENT.DIR, as `>> KORVENT.DIR` does
};

// Standard output for the child, or -1.
int output_descriptor(Output output, const fs::path& folder, int pipe_end) {
  // Only /dev/full and the directory file are opened here. Both pipe kinds fall out of the switch
  // to `pipe_end`, since they differ only in whether the parent has closed the reading side.
  switch (output) {
    case Output::Full:
      return ::open("/dev/full", O_WRONLY);
    // No O_CREAT: the folder must already hold KORVENT.DIR, otherwise this gives -1 and the child
    // ends with status 126. With O_APPEND the bytes go after the file's present end, so anything
    // printed there would lengthen it.
    case Output::DirectoryFile:
      return ::open((folder / "KORVENT.DIR").c_str(), O_WRONLY | O_APPEND);
    case Output::Pipe:
    case Output::ClosedPipe:
      break;
  }
  return pipe_end;
}

// How a run of the program came out. The defaults describe a run that never took place, neither
// exited nor signalled, and run_without_terminal() returns them when its setup fails, so
// ended_done() rejects such a result.
struct Ended {
  bool exited = false;
  int code = -1;   // the exit status, when it exited
  int signal = 0;  // the signal that ended it, otherwise
  std::string output;
  std::string error_output;
};

// Every variable of this process's environment but TERM.
std::vector<std::string> environment_without_term() {
  std::vector<std::string> variables;
  // The array has no count; a null pointer ends it.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The equals sign belongs to the match: a variable such as TERMINFO merely begins with the
    // same letters and is kept.
    if (std::string_view(*entry).starts_with("TERM=")) continue;
    variables.emplace_back(*entry);
  }
  return variables;
}

// Reads both pipes to their ends.
void drain(int out_fd, int err_fd, std::string& output, std::string& error_output) {
  // Both pipes are watched together. Reading one to its end before the other could hang: the child
  // would block on the full second pipe while this side waited for the first one to close.
  std::vector<pollfd> fds;
  // `out_fd` is -1 when standard output goes to /dev/full or a file, or into a pipe whose reading
  // end is closed; only standard error is read then, and `output` stays empty.
  if (out_fd >= 0) fds.push_back({out_fd, POLLIN, 0});
  fds.push_back({err_fd, POLLIN, 0});
  while (!fds.empty()) {
    // The ten seconds count from the last event, not from the start, so a long run that keeps
    // writing is read to its end. After ten silent seconds the loop gives up with what it has.
    if (::poll(fds.data(), fds.size(), 10000) <= 0) break;
    // The index moves on only when the descriptor stays in the list. Erasing one shifts its
    // successor into the same place, which the next pass then looks at.
    for (std::size_t i = 0; i < fds.size();) {
      if (fds[i].revents == 0) {
        ++i;
        continue;
      }
      char buffer[4096];
      // A closed writing end wakes poll() with a hang-up even when no bytes are left; read() then
      // returns 0, and that is what takes the pipe off the list. Bytes still in the pipe come out
      // first, up to 4096 a turn.
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (fds[i].fd == out_fd ? output : error_output).append(buffer, static_cast<std::size_t>(got));
        ++i;
      } else if (got < 0 && errno == EINTR) {
        // An interrupted read says nothing about the pipe, so it stays in the list and is polled
        // again.
        ++i;
      } else {
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

// Where the program's standard input comes from: /dev/null, a file, or a terminal of its own
// (a pseudo-terminal that is not its controlling one).
struct Input {
  // Ignored when `terminal` is set. The child opens it before changing folder, so a relative path
  // counts from the test's own folder.
  fs::path file;  // empty: /dev/null
  bool terminal = false;
};

// A pseudo-terminal's other end, opened in the child for its standard input.
int open_terminal_input() {
  // O_NOCTTY matters because the child has just become a session leader without a terminal, and on
  // Linux opening one could make it the controlling terminal. The master is left open without
  // O_CLOEXEC, so it lasts into the program; closing it would hang up the end used as standard
  // input.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  const char* name = ::ptsname(master);
  return name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY);
}

// Runs the program in `folder` with `arguments` and no terminal of any kind.
Ended run_without_terminal(const fs::path& folder, const std::vector<std::string>& arguments,
                           Output output = Output::Pipe, const Input& input = {}) {
  // The child changes folder before execve(), so KORVENT_BINARY has to be an absolute path; a
  // relative one would be looked up from `folder`.
  const char* binary = std::getenv("KORVENT_BINARY");
  EXPECT_NE(binary, nullptr) << "KORVENT_BINARY is not set";
  if (binary == nullptr) return {};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  // For the other two kinds `out` stays {-1, -1}, and the later closes test for that.
  const bool piped = output == Output::Pipe || output == Output::ClosedPipe;
  // Close-on-exec keeps the raw pipe ends out of the program. The copies that dup2() makes on
  // descriptors 0, 1 and 2 do not inherit the flag, so they alone survive execve().
  if (piped && ::pipe2(out, O_CLOEXEC) != 0) return {};
  if (::pipe2(err, O_CLOEXEC) != 0) return {};
  // Closed before the fork, so no process holds a reading end and the very first write already
  // meets a broken pipe. Closing it after the fork would leave a moment in which an early write
  // succeeds.
  if (output == Output::ClosedPipe) {
    ::close(out[0]);
    out[0] = -1;
  }
  std::vector<std::string> words{binary};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // `argv` points into the strings of `words`, and `envp` below into those of `variables`. Neither
  // vector may grow or change between here and execve(), or the pointers would dangle.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = environment_without_term();
  std::vector<char*> envp;
  envp.reserve(variables.size() + 1);
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  const pid_t child = ::fork();
  // The child leaves this block only through execve() or _exit(). A return would carry on with the
  // tests in a second process, and exit() would flush a second copy of the output the test had
  // buffered. SIGPIPE is put back to its default because an ignored signal stays ignored across
  // execve(), which would hide how the program deals with a broken pipe.
  if (child == 0) {
    // A session of its own: no controlling terminal to open, whatever the test runs under.
    ::setsid();
    ::signal(SIGPIPE, SIG_DFL);
    // Input and output are opened before chdir(), while relative paths still count from the test's
    // folder.
    const int null_fd = input.terminal       ? open_terminal_input()
                        : input.file.empty() ? ::open("/dev/null", O_RDONLY)
                                             : ::open(input.file.c_str(), O_RDONLY);
    // For Output::Full and Output::DirectoryFile this opens a new descriptor; for the pipes it is
    // `out[1]` as it stands.
    const int out_fd = output_descriptor(output, folder, out[1]);
    // 126 tells a failed preparation apart from 127, a program that could not be started. The
    // tests here expect 0, 1 or 2, so either one shows up as a failure.
    if (null_fd < 0 || out_fd < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(out_fd, STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::execve(binary, argv.data(), envp.data());
    ::_exit(127);
  }
  // The parent has to give up its own writing ends before draining. As long as one is open in any
  // process the pipe has no end, and drain() would sit there until its timeout.
  if (out[1] >= 0) ::close(out[1]);
  ::close(err[1]);
  Ended ended;
  // Drained before waitpid(): a child with more to write than a pipe holds blocks until someone
  // reads, so waiting for it first would leave both sides stuck.
  drain(out[0], err[0], ended.output, ended.error_output);
  if (out[0] >= 0) ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  // A signal that interrupts the wait is not the child's end; without the retry `status` would
  // still be 0 and read as a clean exit.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ended.exited = WIFEXITED(status);
  ended.code = ended.exited ? WEXITSTATUS(status) : -1;
  ended.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return ended;
}

// Entries out of order, blank entries between them, letters of the code page beyond ASCII.
std::string unsorted_directory() {
  // Zero bytes wherever nothing is written below. The result is the same on each call, so tests
  // can compare a file with a fresh copy.
  std::string file(kDirectoryBytes, '\0');
  file.replace(0, 10, "INITIALIII");
  // "-----" stands for a blank entry. The name starting with \x8E is joined from two pieces
  // because a hexadecimal escape takes in every hex digit that follows: in "\x8Eber" the b and e
  // would become part of the number.
  const std::vector<std::string> names = {
      "Zulu", "-----", "Caf\x82", "alpha", "Mike", "-----", std::string("\x8E") + "ber", "Alpha"};
  // The eight names repeat and the entry number is added to each: entry 3 is "Caf\x82 3", entry 8
  // "Alpha 8", entry 9 "Zulu 9". Entries 2, 6, 10 and so on up to 58 are blank, 15 of the 60.
  for (int entry = 1; entry <= 60; ++entry) {
    const std::string& name = names[static_cast<std::size_t>(entry - 1) % names.size()];
    // The trailing bytes carry a letter that depends on the entry, 'B' for entry 1 and 'H' for
    // entry 7, blank entries included, so an entry moved without its trailing bytes leaves a
    // trace. The letters repeat after 26 entries.
    put_entry(file, entry,
              name == "-----"
                  ? kBlank1200
                  : image_of({name + " " + std::to_string(entry), "555-01" + std::to_string(entry),
                              8, "2400", "N81NN", 0, "", "", 0}),
              std::string(kTrailingBytes, static_cast<char>('A' + entry % 26)));
  }
  return file;
}

::testing::AssertionResult ended_done(const Ended& ended) {
  // Text on standard error fails the check even with status 0, so success here also means silence.
  // A run ended by a signal shows as exit -1 with the signal's number beside it.
  if (!ended.exited || ended.code != 0 || !ended.error_output.empty()) {
    return ::testing::AssertionFailure() << "exit " << ended.code << ", signal " << ended.signal
                                         << ", standard error \"" << ended.error_output << "\"";
  }
  return ::testing::AssertionSuccess();
}

// Splits at line feeds only: a carriage return stays inside its line. A line feed at the very end
// adds no empty line, and an empty text gives no lines, so the size is the number of lines a
// person would count.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The actions run one after another on a single folder: the listing, exports and print come first
// and must leave the file as it was, then two swaps and a sort change it. The later expectations
// build on the earlier steps, so the order matters.
TEST(ActionsWithoutATerminal, EveryActionRunsFromAScriptWithNoTerminalAtAll) {
  Workspace workspace;
  const std::string original = unsorted_directory();
  write_file(workspace.directory_file(), original);

  const Ended listed = run_without_terminal(workspace.path(), {"--list"});
  ASSERT_TRUE(ended_done(listed));
  const std::vector<std::string> lines = lines_of(listed.output);
  // A title, a heading and one line for each of the 60 entries, blank ones included. Entry n is
  // therefore at index n + 1, and `lines[4]` below is entry 3.
  ASSERT_EQ(lines.size(), 62U) << listed.output;
  EXPECT_EQ(lines[0], "===DIALING DIRECTORY===");
  // Ten bytes, not ten characters: the accented letter takes two in UTF-8, so " 3-Caf" (6), the
  // letter (2) and " 3" (2) make up the prefix.
  EXPECT_EQ(lines[4].substr(0, 10), " 3-Caf\u00E9 3");
  EXPECT_EQ(listed.output.back(), '\n');

  const Ended exported = run_without_terminal(workspace.path(), {"--export=csv"});
  ASSERT_TRUE(ended_done(exported));
  EXPECT_TRUE(exported.output.starts_with("entry,blank,name,")) << exported.output;
  const Ended json = run_without_terminal(workspace.path(), {"--export=json"});
  ASSERT_TRUE(ended_done(json));
  // Entry 7 is the seventh name of the cycle. Its code page byte 0x8E has to come out as the
  // two-byte UTF-8 letter.
  EXPECT_NE(json.output.find("\"name\": \"\u00C4ber 7\""), std::string::npos);

  const Ended printed =
      run_without_terminal(workspace.path(), {"--print", "--printer=listing.prn"});
  ASSERT_TRUE(ended_done(printed));
  EXPECT_EQ(printed.output, "");
  // The print file holds the printer's bytes: the same lines, in the code page, with CR LF.
  std::string as_lines = read_file(workspace.path() / "listing.prn");
  // Turns the print file into the listing's form, one replacement at a time over the whole text.
  // None of the UTF-8 sequences put in contains a byte searched for later, so the order of the
  // three pairs makes no difference.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\r\n", "\n"},
                                 {"\x82", "\u00E9"},
                                 {"\x8E", "\u00C4"}}) {
    // The search goes on after the text just put in, so a replacement is not itself searched
    // again.
    for (std::size_t at = 0; (at = as_lines.find(from, at)) != std::string::npos; at += to.size()) {
      as_lines.replace(at, from.size(), to);
    }
  }
  EXPECT_EQ(as_lines, listed.output);

  EXPECT_TRUE(
      same_directory(read_file(workspace.directory_file()), original));  // nothing so far wrote it
  // The swaps share entry 3, which makes their order visible. With the names called Z, C and M in
  // entries 1, 3 and 5, the first swap gives C, Z, M and the second C, M, Z. Done the other way
  // round they would end as M, Z, C.
  const Ended swapped = run_without_terminal(workspace.path(), {"--swap=1,3", "--swap=3,5"});
  ASSERT_TRUE(ended_done(swapped));
  const std::string after_swap = read_file(workspace.directory_file());
  EXPECT_EQ(entry_name(after_swap, 1), entry_name(original, 3));
  EXPECT_EQ(entry_name(after_swap, 3), entry_name(original, 5));
  EXPECT_EQ(entry_name(after_swap, 5), entry_name(original, 1));

  const Ended sorted = run_without_terminal(workspace.path(), {"--sort"});
  ASSERT_TRUE(ended_done(sorted));
  EXPECT_EQ(sorted.output, "");
  // Five bytes are compared because several entries are named Alpha with different numbers. The
  // capital letter matters: the fixture also holds "alpha" names, and one of those in first place
  // would fail here.
  EXPECT_EQ(entry_name(read_file(workspace.directory_file()), 1).substr(0, 5), "Alpha");
  EXPECT_FALSE(fs::exists(workspace.path() / "KORVENT.DIR-journal"));
}

// The demo's sample, whose "Library Catalogue" paces with a carriage return: one line per entry,
// the carriage return shown as its picture.
TEST(ActionsWithoutATerminal, ListOfTheSampleIsTheTitleTheHeadingAndSixtyLines) {
  const char* tool = std::getenv("KORVENT_SAMPLE_TOOL");
  ASSERT_NE(tool, nullptr) << "KORVENT_SAMPLE_TOOL is not set";
  Workspace workspace;
  // The command goes through a shell, so both paths are in single quotes to keep spaces in them
  // from splitting the words.
  const std::string command =
      std::string("'") + tool + "' '" + workspace.directory_file().string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Ended listed = run_without_terminal(workspace.path(), {"--list"});
  ASSERT_TRUE(ended_done(listed));
  const std::vector<std::string> lines = lines_of(listed.output);
  EXPECT_EQ(lines.size(), 62U) << listed.output;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            // The eighth note is the picture code page 437 gives to byte 0x0D. Had
                            // the byte been written as it is, the line would still be one line to
                            // lines_of(), so the ending is what proves the conversion.
                            return line.find("Library Catalogue") != std::string::npos &&
                                   line.ends_with("p=\u266A  ");
                          }),
            1)
      << listed.output;
}

TEST(ActionsWithoutATerminal, SortsEveryFolderOfALoopThroughTheDirectoryOption) {
  Workspace workspace;
  for (const char* name : {"one", "two"}) {
    fs::create_directory(workspace.path() / name);
    write_file(workspace.path() / name / "KORVENT.DIR", unsorted_directory());
  }
  for (const char* name : {"one/", "two/"}) {
    ASSERT_TRUE(ended_done(run_without_terminal(workspace.path(), {"-C", name, "--sort"})));
  }
  for (const char* name : {"one", "two"}) {
    const std::string file = read_file(workspace.path() / name / "KORVENT.DIR");
    EXPECT_EQ(entry_name(file, 1).substr(0, 5), "Alpha") << name;
  }
}

// Two ways for standard output to fail, with opposite results. A reader that has gone counts as
// success, with nothing on standard error and no death by SIGPIPE, although the child starts with
// that signal's default action. /dev/full refuses each write with ENOSPC, which must give status 1
// and a single line naming the cause.
TEST(ActionsWithoutATerminal, AReaderThatStopsEndsQuietlyAndAFullDiskIsAFailure) {
  Workspace workspace;
  write_file(workspace.directory_file(), unsorted_directory());
  for (const char* action : {"--list", "--export=json"}) {
    const Ended gone = run_without_terminal(workspace.path(), {action}, Output::ClosedPipe);
    EXPECT_TRUE(ended_done(gone)) << action;

    const Ended full = run_without_terminal(workspace.path(), {action}, Output::Full);
    EXPECT_TRUE(full.exited) << action;
    EXPECT_EQ(full.code, 1) << action;
    EXPECT_TRUE(full.error_output.starts_with("korvent-reorg: ")) << full.error_output;
    EXPECT_NE(full.error_output.find("korvent-reorg: standard output: No space left on device; "),
              std::string::npos)
        << full.error_output;
    EXPECT_EQ(lines_of(full.error_output).size(), 1U) << full.error_output;
  }
}

// Each case gets a folder of its own and is checked three ways: the exit status, the message on
// standard error, and what is left in the folder. Standard output must stay empty throughout, so a
// script that captures it does not take a message for data.
TEST(ActionsWithoutATerminal, EndingsGiveTheirStatusAndOneLine) {
  struct Case {
    std::string_view name;
    std::vector<std::string> arguments;
    bool with_file;
    int status;
    std::string_view line_part;  // empty: nothing on standard error
  };
  // In this table status 2 goes with a command line that is refused, including a folder that
  // cannot be entered, and status 1 with an action that was understood but could not be carried
  // out, such as a missing file or printing turned off.
  const Case cases[] = {
      {"ListOfMissingFile",
       {"--list"},
       false,
       1,
       "korvent-reorg: KORVENT.DIR: No such file or directory; the listing did not start; none is "
       "left behind\n"},
      {"JsonOfMissingFile", {"--export=json"}, false, 1, ": No such file or directory; the export"},
      {"PrintOfMissingFile",
       {"--print", "-p", "x.prn"},
       false,
       1,
       "directory; printing did not start"},
      {"SortOfMissingFile",
       {"--sort"},
       false,
       1,
       "korvent-reorg: KORVENT.DIR: No such file or directory; the sort did not start; none is "
       "left behind\n"},
      {"TwoActions", {"--list", "--sort"}, true, 2, "one action per run"},
      {"StrayArgument", {"--sort", "KORVENT.DIR"}, true, 2, "unexpected argument"},
      {"EntryOutOfRange", {"--swap=0,1"}, true, 2, "wants two entry numbers from 1 to 60"},
      {"FormatUnknown", {"--export=xml"}, true, 2, "wants csv or json"},
      {"MissingFolder", {"-C", "nowhere", "--list"}, true, 2, "cannot work in 'nowhere'"},
      {"NoPrinter",
       {"--print", "-p", "none"},
       true,
       1,
       "korvent-reorg: --printer=none: no printer (printing is turned off); nothing was printed; "
       "KORVENT.DIR is as it was\n"},
  };
  for (const Case& c : cases) {
    Workspace workspace;
    const std::string original = unsorted_directory();
    if (c.with_file) write_file(workspace.directory_file(), original);
    const Ended ended = run_without_terminal(workspace.path(), c.arguments);
    EXPECT_TRUE(ended.exited) << c.name;
    EXPECT_EQ(ended.code, c.status) << c.name << ": " << ended.error_output;
    EXPECT_TRUE(ended.error_output.starts_with("korvent-reorg: ")) << c.name;
    EXPECT_NE(ended.error_output.find(c.line_part), std::string::npos)
        << c.name << ": " << ended.error_output;
    EXPECT_EQ(ended.output, "") << c.name;
    // With a file, its content must be unchanged. Without one the folder starts empty and must end
    // so, which also catches a directory file created merely by trying to open it.
    if (c.with_file) {
      EXPECT_TRUE(same_directory(read_file(workspace.directory_file()), original)) << c.name;
    } else {
      // Nothing is left behind: no directory, no journal, no print file.
      EXPECT_TRUE(fs::is_empty(workspace.path())) << c.name;
    }
  }
}

// A directory another instance is working on: the action waits for nothing and changes nothing.
TEST(ActionsWithoutATerminal, ADirectoryInUseByAnotherInstanceIsAFailure) {
  Workspace workspace;
  const std::string original = unsorted_directory();
  write_file(workspace.directory_file(), original);
  const int held = ::open(workspace.directory_file().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // Zeroed on purpose: a start and length of 0 cover the file from its first byte to its end,
  // however far it grows, and the F_OFD commands require `l_pid` to be 0.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // This kind of lock belongs to the opening of the file, not to the process, and conflicts with
  // the program's own opening. It lasts until `held` is closed after the loop.
  ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &whole), 0);
  for (const char* action : {"--sort", "--swap=1,2"}) {
    const Ended ended = run_without_terminal(workspace.path(), {action});
    EXPECT_EQ(ended.code, 1) << action;
    EXPECT_TRUE(
        ended.error_output.starts_with("korvent-reorg: KORVENT.DIR: in use by another "
                                       "korvent-reorg"))
        << action << ": " << ended.error_output;
    EXPECT_TRUE(ended.error_output.ends_with(" did not start; KORVENT.DIR is as it was\n"))
        << action << ": " << ended.error_output;
    EXPECT_EQ(lines_of(ended.error_output).size(), 1U) << ended.error_output;
  }
  ::close(held);
  EXPECT_TRUE(same_directory(read_file(workspace.directory_file()), original));
}

// The move's grid stands with its first question: from then on its session may write.
::testing::AssertionResult grid_shown(PtySession& session) {
  if (!wait_for_selection_prompt(session)) {
    return ::testing::AssertionFailure() << "no menu: " << session.screen_dump();
  }
  // Choice 1 on the menu is the move. Returning only once its question is on the screen is what
  // lets callers count on the session being a writer from then on.
  session.send("1\r");
  if (!session.wait_for_text(16, 1, "Enter number (1-60) of entry to be moved")) {
    return ::testing::AssertionFailure() << "no grid: " << session.screen_dump();
  }
  return ::testing::AssertionSuccess();
}

// Ends the move without an exchange, and the program from its menu.
void end_the_move(PtySession& session) {
  // An empty answer to the move's question leads back to the menu. The assertions in this function
  // end only the function, not the test that calls it, so a caller that must stop has to check for
  // a fatal failure itself.
  session.send("\r");
  ASSERT_TRUE(wait_for_selection_prompt(session)) << session.screen_dump();
  session.send("0\r");
  const std::optional<ExitStatus> status = session.wait_exit();
  ASSERT_TRUE(status && status->exited && status->code == 0) << session.screen_dump();
}

// A person at the grid holds nobody off who only reads: the listing, the exports and another
// instance's printed listing go on; a second writer ends at once, naming the first.
TEST(ActionsBesideTheGrid, ReadersReadWhileAnotherInstanceShowsTheGridAndWritersEndAtOnce) {
  Workspace workspace;
  const std::string original = unsorted_directory();
  write_file(workspace.directory_file(), original);
  PtyOptions at_grid;
  at_grid.directory = workspace.path();
  PtySession first(at_grid);
  ASSERT_TRUE(grid_shown(first));

  // The first session stays at its question throughout the loop, so each of these runs overlaps
  // with it. "--print" gets a file to print into, and its standard output is not looked at.
  for (const char* reader : {"--list", "--export=csv", "--export=json", "--print"}) {
    const std::vector<std::string> arguments =
        std::string(reader) == "--print" ? std::vector<std::string>{reader, "-p", "listing.prn"}
                                         : std::vector<std::string>{reader};
    const Ended ended = run_without_terminal(workspace.path(), arguments);
    EXPECT_TRUE(ended_done(ended)) << reader;
    if (std::string(reader) != "--print") {
      EXPECT_FALSE(ended.output.empty()) << reader;
    }
  }
  EXPECT_GT(fs::file_size(workspace.path() / "listing.prn"), 0U);

  PtyOptions listing;
  listing.directory = workspace.path();
  listing.arguments = {"--printer=menu.prn"};
  PtySession second(listing);
  ASSERT_TRUE(wait_for_selection_prompt(second)) << second.screen_dump();
  second.send("2\r");
  // The print file exists before it is complete, so its presence is not enough. Both listings come
  // from the same unchanged directory, which makes the finished listing.prn a measure of the full
  // size. The existence test comes first because file_size() throws for a missing file.
  ASSERT_TRUE(second.wait_for([&] {
    return fs::exists(workspace.path() / "menu.prn") &&
           fs::file_size(workspace.path() / "menu.prn") ==
               fs::file_size(workspace.path() / "listing.prn");
  })) << second.screen_dump();
  second.send("0\r");
  const std::optional<ExitStatus> listed = second.wait_exit();
  EXPECT_TRUE(listed && listed->exited && listed->code == 0) << second.screen_dump();

  // The process number is that of the session at the grid, so the message must name the actual
  // holder and not merely report a conflict.
  const std::string in_use =
      "KORVENT.DIR: in use by another korvent-reorg, process " + std::to_string(first.pid());
  for (const char* writer : {"--sort", "--swap=1,2"}) {
    const Ended ended = run_without_terminal(workspace.path(), {writer});
    EXPECT_EQ(ended.code, 1) << writer;
    EXPECT_NE(ended.error_output.find(in_use), std::string::npos)
        << writer << ": " << ended.error_output;
  }
  EXPECT_EQ(read_file(workspace.directory_file()), original);
  // Ends the first session only now, after the last check that depends on its being at the grid.
  // The wrapper passes on a fatal failure inside the helper, which would otherwise go no further
  // than that function.
  ASSERT_NO_FATAL_FAILURE(end_the_move(first));
}

// --wait waits for the other writer's move to end, then sorts what it wrote.
TEST(ActionsBesideTheGrid, WaitWaitsForTheOtherWriterAndThenSucceeds) {
  Workspace workspace;
  write_file(workspace.directory_file(), unsorted_directory());
  PtyOptions at_grid;
  at_grid.directory = workspace.path();
  PtySession first(at_grid);
  ASSERT_TRUE(grid_shown(first));

  std::atomic<bool> finished{false};
  // Written by the waiting thread and read here only after join(), which orders the two accesses.
  // `finished` is atomic because it is read while that thread may still be running.
  Ended sorted;
  std::thread waiting([&] {
    sorted = run_without_terminal(workspace.path(), {"--wait=60", "--sort"});
    finished = true;
  });
  // Well past what an unwaited sort takes: it is still waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // An expectation and not an assertion: leaving the test while `waiting` has not been joined
  // would destroy a running std::thread, which terminates the whole test program.
  EXPECT_FALSE(finished.load());
  // Called without ASSERT_NO_FATAL_FAILURE for the same reason, so join() is reached even when the
  // helper fails.
  end_the_move(first);
  waiting.join();
  EXPECT_TRUE(ended_done(sorted));
  // Sorted indeed: a second sort finds nothing to change.
  const std::string after = read_file(workspace.directory_file());
  // The sort's own result serves as the measure: on a file already in order a further sort must
  // leave each byte where it is.
  ASSERT_TRUE(ended_done(run_without_terminal(workspace.path(), {"--sort"})));
  EXPECT_EQ(read_file(workspace.directory_file()), after);
}

// The locks of another instance's write-back as the program takes them: the records' range and
// the pending byte after it, exclusive, on an opening of its own.
class WriteBackLocks {
 public:
  // O_CLOEXEC is needed for let_go() to work. A program started meanwhile is forked with a copy of
  // this descriptor, and the lock lasts until the last copy is closed; without the flag the
  // program would itself keep alive the lock it is waiting for.
  explicit WriteBackLocks(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CLOEXEC)) {
    // Length 8193 from offset 0 covers bytes 0 to 8192, the last one being the pending byte.
    EXPECT_EQ(lock(0, 8192 + 1), 0) << "the records and the pending byte";
  }
  ~WriteBackLocks() { ::close(fd_); }
  // Closing the descriptor releases the lock. The member becomes -1 so that the destructor's
  // close() fails harmlessly and does not hit a number that has since been given to another file.
  void let_go() { ::close(std::exchange(fd_, -1)); }

 private:
  // Asks without waiting: a range locked through another opening makes this return -1 at once.
  int lock(std::int64_t start, std::int64_t length) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(start);
    range.l_len = static_cast<off_t>(length);
    return ::fcntl(fd_, F_OFD_SETLK, &range);
  }
  int fd_;
};

// A reader that meets a write-back waits for it; one that lasts past two seconds is a failure.
TEST(ActionsBesideTheGrid, AReaderMeetingAWriteBackWaitsForIt) {
  Workspace workspace;
  write_file(workspace.directory_file(), unsorted_directory());
  {
    WriteBackLocks write_back(workspace.directory_file());
    // Lets go after half a second, well inside the two seconds a reader is prepared to wait. The
    // thread uses `write_back` by reference, so it has to be joined before the block ends.
    std::thread ending([&write_back] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      write_back.let_go();
    });
    const Ended listed = run_without_terminal(workspace.path(), {"--list"});
    ending.join();
    EXPECT_TRUE(ended_done(listed));
    EXPECT_FALSE(listed.output.empty());
  }
  // Taken only after the first locks are gone, since two openings conflict even within one
  // process. Nobody lets go of these before the test ends, so the reader runs into its limit.
  WriteBackLocks stuck(workspace.directory_file());
  const Ended listed = run_without_terminal(workspace.path(), {"--export=csv"});
  EXPECT_EQ(listed.code, 1);
  EXPECT_EQ(listed.output, "");
  EXPECT_NE(listed.error_output.find("KORVENT.DIR: in use by another korvent-reorg"),
            std::string::npos)
      << listed.error_output;
}

// A printer that cannot be used is refused at the start of every action, before the directory
// is opened: nothing is printed into the directory file, and nothing is made.
TEST(ActionsWithoutATerminal, ABadPrinterIsRefusedWithAnyActionBeforeTheDirectoryIsOpened) {
  // The master stays open until the last case has run; closing it would take away the terminal
  // whose name the cases pass as a printer.
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  // Copied into a string at once, because ptsname() returns a buffer of its own that a later call
  // may overwrite.
  const std::string terminal_name = ::ptsname(terminal);
  // `line_start` is an owning string since some of the messages are put together with the
  // terminal's name at run time; `name` only views literals.
  const struct {
    std::string_view name;
    std::vector<std::string> arguments;
    Output output;
    std::string line_start;
  } cases[] = {
      {"PrintIntoTheDirectory",
       {"--print", "--printer=KORVENT.DIR"},
       Output::Pipe,
       "printer 'KORVENT.DIR' is the directory file or its journal"},
      {"PrintIntoTheJournal",
       {"--print", "-p", "KORVENT.DIR-journal"},
       Output::Pipe,
       "printer 'KORVENT.DIR-journal' is the directory file or its journal"},
      {"PrintOnAMissingDevice",
       {"--print", "-p", "/dev/korvent-no-lp9"},
       Output::Pipe,
       "printer '/dev/korvent-no-lp9': No such file or directory"},
      {"PrintOnATerminal",
       {"--print", "-p", terminal_name},
       Output::Pipe,
       "printer '" + terminal_name + "' is a terminal"},
      {"PrintOnStandardOutputIntoTheDirectory",
       {"--print", "-p", "-"},
       Output::DirectoryFile,
       "printer '-' is standard output, which is the directory file or its journal"},
      {"ListWithAMissingDevice",
       {"-p", "/dev/korvent-no-lp9", "--list"},
       Output::Pipe,
       "printer '/dev/korvent-no-lp9': No such file or directory"},
      {"SortWithAFolder", {"--sort", "-p", "/"}, Output::Pipe, "printer '/' is a folder"},
      {"ExportWithATerminal",
       {"--export=csv", "-p", terminal_name},
       Output::Pipe,
       "printer '" + terminal_name + "' is a terminal"},
  };
  for (const auto& c : cases) {
    Workspace workspace;
    const std::string original = unsorted_directory();
    write_file(workspace.directory_file(), original);
    const Ended ended = run_without_terminal(workspace.path(), c.arguments, c.output);
    // 2, as for a bad command line, even for actions that print nothing: the list, sort and export
    // cases would succeed on this file if the printer were not looked at first.
    EXPECT_EQ(ended.code, 2) << c.name << ": " << ended.error_output;
    EXPECT_TRUE(ended.error_output.starts_with("korvent-reorg: " + c.line_start))
        << c.name << ": " << ended.error_output;
    EXPECT_EQ(lines_of(ended.error_output).size(), 1U) << c.name << ": " << ended.error_output;
    EXPECT_EQ(ended.output, "") << c.name;
    // The comparison that matters when standard output is the directory file itself: nothing is
    // captured then, so `output` is empty whatever happens, and only the file's bytes show a stray
    // print.
    EXPECT_EQ(read_file(workspace.directory_file()), original) << c.name;
    // The directory file must be the only thing in the folder. A journal or a new print file would
    // raise the count to 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(workspace.path()), fs::directory_iterator()), 1)
        << c.name << ": something was made beside the directory";
  }
  ::close(terminal);
}

// --printer=- prints the listing's own bytes on standard output, as into a print file; a file
// named "-" is "./-".
TEST(ActionsWithoutATerminal, PrintOnStandardOutputGivesThePrintFilesBytes) {
  Workspace workspace;
  write_file(workspace.directory_file(), unsorted_directory());
  // The path form makes a real file called "-", the reference for the comparison. Its presence
  // also lets the last check notice if a plain "-" were taken for a file name.
  ASSERT_TRUE(ended_done(run_without_terminal(workspace.path(), {"--print", "-p", "./-"})));
  const std::string printed = read_file(workspace.path() / "-");
  ASSERT_FALSE(printed.empty());
  const Ended piped = run_without_terminal(workspace.path(), {"--print", "--printer=-"});
  ASSERT_TRUE(ended_done(piped));
  EXPECT_EQ(piped.output, printed);
  EXPECT_NE(printed.find('\x82'), std::string::npos);     // code page 437, not UTF-8
  EXPECT_EQ(read_file(workspace.path() / "-"), printed);  // the file is not printed on again
}

// The screen's operations in a pseudo-terminal and the actions from a script, on copies of the
// same file: the same bytes in the directory and in the print file.
// The file's identity and time of last change: a write, or a journal put beside it and taken
// away, would change them.
struct FileMark {
  ino_t inode = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileMark&) const = default;
};

// The factor is a 64-bit constant so that the nanoseconds since 1970 are computed in 64 bits: 5
// seconds and 7 nanoseconds give 5000000007. When stat() fails the result is the zero mark, which
// equals any other zero mark, so it says nothing about whether the file exists.
FileMark mark_of(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return {};
  return {status.st_ino, status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
}

// First a round trip in each format: the export is saved and fed back as standard input, and
// neither the bytes nor the FileMark may change. Equal bytes alone would not show a needless
// rewrite, which is why the mark is compared too. Then one field is edited, as a dry run first and
// then for real.
TEST(ImportWithoutATerminal, AnExportImportedUnchangedWritesNothingAndAnEditIsWritten) {
  Workspace workspace;
  const std::string original = unsorted_directory();
  write_file(workspace.directory_file(), original);
  const FileMark before = mark_of(workspace.directory_file());
  for (const std::string format : {"csv", "json"}) {
    const Ended exported = run_without_terminal(workspace.path(), {"--export=" + format});
    ASSERT_TRUE(ended_done(exported));
    write_file(workspace.path() / "input", exported.output);
    const Ended imported = run_without_terminal(workspace.path(), {"--import=" + format},
                                                Output::Pipe, {workspace.path() / "input", false});
    EXPECT_TRUE(ended_done(imported)) << format;
    EXPECT_EQ(imported.output, "") << format;
    EXPECT_EQ(read_file(workspace.directory_file()), original) << format;
    EXPECT_EQ(mark_of(workspace.directory_file()), before) << format << ": written";
  }

  // One field of one entry, as a script writes it; the dry run tells it first.
  write_file(workspace.path() / "input", "entry,phone\n7,555-0100 x22\n");
  const Ended dry = run_without_terminal(workspace.path(), {"--import=csv", "--dry-run"},
                                         Output::Pipe, {workspace.path() / "input", false});
  ASSERT_TRUE(ended_done(dry));
  // The input names only the phone, but its stored length goes from 7 for "555-017" to 12 for
  // "555-0100 x22", so the dry run lists both fields.
  EXPECT_EQ(dry.output, "entry 7: phone, phone_length\n");
  EXPECT_EQ(mark_of(workspace.directory_file()), before);
  const Ended edited = run_without_terminal(workspace.path(), {"--import=csv"}, Output::Pipe,
                                            {workspace.path() / "input", false});
  ASSERT_TRUE(ended_done(edited));
  std::string expected = original;
  // The phone is the 36 bytes after the 24-byte name, with the text at the right end: 24 bytes of
  // padding, then the 12 characters. Its length follows at offset 60 as a two-byte number. All
  // other bytes are expected as they were, including the entry's trailing ones.
  expected.replace(entry_offset(7) + 24, 36, right_justified("555-0100 x22", 36));
  expected.replace(entry_offset(7) + 60, 2, little_endian(12));
  EXPECT_EQ(read_file(workspace.directory_file()), expected);
  EXPECT_FALSE(fs::exists(workspace.path() / "KORVENT.DIR-journal"));
}

// The shell starts both programs of the pipeline together, so the import is already running while
// the export still reads the same file. It passes only if neither keeps the other out.
TEST(ImportWithoutATerminal, AnExportPipedIntoTheImportMeetsNoLock) {
  Workspace workspace;
  write_file(workspace.directory_file(), unsorted_directory());
  const char* binary = std::getenv("KORVENT_BINARY");
  ASSERT_NE(binary, nullptr);
  // The quotes in the sed pattern close the name, so "Zulu 17" is not touched, only entry 1. The
  // pipeline's status is that of its last command, the import, and `errors` holds that command's
  // standard error alone.
  const std::string command = "cd '" + workspace.path().string() + "' && '" + binary +
                              "' --export=json </dev/null | sed 's/\"Zulu 1\"/\"Zulu One\"/' | '" +
                              binary + "' --import=json 2>errors";
  EXPECT_EQ(std::system(command.c_str()), 0) << read_file(workspace.path() / "errors");
  EXPECT_EQ(entry_name(read_file(workspace.directory_file()), 1), left_justified("Zulu One", 24));
}

// Two refusals that must leave the file untouched, mark and bytes alike: standard input that is a
// terminal, where reading would wait for someone to type, with status 2, and input with faults in
// it, with status 1.
TEST(ImportWithoutATerminal, RefusesATerminalAndBadInputWritingNothing) {
  Workspace workspace;
  const std::string original = unsorted_directory();
  write_file(workspace.directory_file(), original);
  const FileMark before = mark_of(workspace.directory_file());

  const Ended terminal =
      run_without_terminal(workspace.path(), {"--import=csv"}, Output::Pipe, {{}, true});
  EXPECT_EQ(terminal.code, 2);
  EXPECT_TRUE(terminal.error_output.starts_with("korvent-reorg: standard input is a terminal"))
      << terminal.error_output;

  write_file(workspace.path() / "input", "entry,phone,strip\n7,1,x\n61,2,3\n");
  const Ended bad = run_without_terminal(workspace.path(), {"--import=csv"}, Output::Pipe,
                                         {workspace.path() / "input", false});
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.error_output,
            "korvent-reorg: standard input: line 2, column strip: \"x\" is not a whole number\n"
            "korvent-reorg: standard input: line 3, column entry: 61 is outside 1 to 60\n");
  EXPECT_EQ(mark_of(workspace.directory_file()), before);
  EXPECT_EQ(read_file(workspace.directory_file()), original);
}

// The screen and the actions each start from the same bytes in separate folders. Both print before
// they sort, so the two print files list the unsorted directory and can be compared byte for byte.
TEST(ActionsAgainstTheScreenEndToEnd, SortAndPrintGiveTheScreensBytes) {
  const std::string original = unsorted_directory();
  PtyOptions options;
  options.arguments = {"--printer=screen.prn"};
  PtySession session(options);
  write_file(session.directory() / "KORVENT.DIR", original);
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send("2\r");
  // A print file with something in it may still be growing. The cursor back at the menu's answer
  // position shows that the program has finished and is asking again.
  ASSERT_TRUE(session.wait_for([&] {
    return read_file(session.directory() / "screen.prn").size() > 0 &&
           session.cursor().row == kPromptRow && session.cursor().column == kAnswerColumn;
  })) << session.screen_dump();
  session.send("3\rY\r");
  // Seeing the sort's own line first ties the wait that follows to the menu that returns after the
  // sort.
  ASSERT_TRUE(session.wait_for_text(19, 1, "Sorting KORVENT.DIR")) << session.screen_dump();
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send("0\r");
  ASSERT_TRUE(ended_cleanly(session));

  Workspace workspace;
  write_file(workspace.directory_file(), original);
  ASSERT_TRUE(ended_done(run_without_terminal(workspace.path(), {"--print", "-p", "action.prn"})));
  ASSERT_TRUE(ended_done(run_without_terminal(workspace.path(), {"--sort"})));
  EXPECT_EQ(read_file(workspace.path() / "action.prn"),
            read_file(session.directory() / "screen.prn"));
  EXPECT_TRUE(same_directory(read_file(workspace.directory_file()),
                             read_file(session.directory() / "KORVENT.DIR")));
}

}  // namespace
}  // namespace e2e
