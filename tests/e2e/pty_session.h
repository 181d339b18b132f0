// The program in a pseudo-terminal, its output read by a terminal emulator (libvterm): start
// it with a size, a terminal type and a working folder, send it bytes, wait for what the screen
// shows, read cells, the cursor and the bell, signal it, and read its exit status and the
// terminal modes it leaves behind. Every end-to-end test drives the program through this.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_terminal.h"
#include "support/temp_folder.h"

namespace e2e {

using namespace std::chrono_literals;

// A guard against a program that never gets there, not a speed requirement.
inline constexpr std::chrono::milliseconds kPatience = 15s;

struct PtyOptions {
  int rows = 25;
  int columns = 80;
  std::string term = "xterm-256color";
  std::string locale = "C.UTF-8";  // LANG and LC_ALL for the program
  // The working folder; empty: a fresh temporary folder, removed at the end.
  std::filesystem::path directory;
  std::vector<std::string> arguments;
  bool stdin_not_a_terminal = false;   // standard input from /dev/null
  bool stdout_not_a_terminal = false;  // standard output into a pipe, read as output()
  std::string binary;                  // empty: $KORVENT_BINARY
  // NAME=value settings for the program, in place of the test's own of the same names.
  std::vector<std::string> environment;
  // Tests run as root: the program then runs as "nobody", so that file permissions refuse it.
  bool without_privileges = false;
  // The largest file the program may write (RLIMIT_FSIZE), in bytes; 0: no limit of its own.
  std::uint64_t file_size_limit = 0;
};

struct ExitStatus {
  bool exited = false;  // ended by itself, with `code`; otherwise killed by `signal`
  int code = -1;
  int signal = 0;
};

using Cursor = testing_support::TerminalCursor;
using CellColours = testing_support::CellColours;

// Bytes of keys as an xterm-like terminal sends them in keypad mode.
namespace keys {
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEscape = "\x1b";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kCtrlC = "\x03";
inline constexpr std::string_view kUp = "\x1bOA";
inline constexpr std::string_view kDown = "\x1bOB";
inline constexpr std::string_view kRight = "\x1bOC";
inline constexpr std::string_view kLeft = "\x1bOD";
inline constexpr std::string_view kHome = "\x1bOH";
inline constexpr std::string_view kEnd = "\x1bOF";
inline constexpr std::string_view kInsert = "\x1b[2~";
inline constexpr std::string_view kDelete = "\x1b[3~";
inline constexpr std::string_view kPageUp = "\x1b[5~";
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kCtrlLeft = "\x1b[1;5D";
inline constexpr std::string_view kCtrlHome = "\x1b[1;5H";
inline constexpr std::string_view kCtrlEnd = "\x1b[1;5F";
}  // namespace keys

class PtySession {
 public:
  explicit PtySession(PtyOptions options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Writes bytes to the program's terminal as typed keys; control bytes go as they are.
  void send(std::string_view bytes);

  // Reads the program's output until `condition` holds; false when time runs out.
  bool wait_for(const std::function<bool()>& condition,
                std::chrono::milliseconds patience = kPatience);
  bool wait_for_text(int row, int column, std::string_view text,
                     std::chrono::milliseconds patience = kPatience);
  bool wait_for_cursor(int row, int column, std::chrono::milliseconds patience = kPatience);
  // Reads whatever output is there now, without waiting.
  void pump();

  // The screen as the terminal shows it; rows and columns count from 1, text is UTF-8.
  std::string cell(int row, int column) const;
  std::string text(int row, int column, int length) const;
  std::string row(int row) const;   // without trailing blanks
  std::string screen_dump() const;  // every row, numbered, for failure messages
  CellColours colours(int row, int column) const;
  Cursor cursor() const { return terminal_.cursor(); }
  int bells() const { return terminal_.bells(); }
  bool on_alternate_screen() const { return terminal_.on_alternate_screen(); }

  // The program's process. It runs as the foreground job of a session whose leader stands in
  // for the shell: the leader ignores the terminal's signals and ends as the program ended.
  pid_t pid() const { return pid_; }
  void kill(int signal);
  // The signal to every process of the job, as the shell's `fg` sends SIGCONT.
  void kill_job(int signal);
  void resize(int rows, int columns);
  // Closes the terminal's side of the pseudo-terminal, as a closed terminal window does.
  void hang_up();
  // Waits for the program to end and reads the rest of its output.
  std::optional<ExitStatus> wait_exit(std::chrono::milliseconds patience = kPatience);

  // The terminal modes before the program started and now.
  const termios& modes_at_start() const { return modes_at_start_; }
  termios modes_now() const;

  // What the program wrote on standard error (and standard output when it is no terminal).
  const std::string& error_output() const { return error_output_; }
  const std::string& output() const { return output_; }
  // Every byte the program wrote to its terminal so far, as written.
  const std::string& terminal_bytes() const { return terminal_bytes_; }
  const std::filesystem::path& directory() const { return directory_; }

 private:
  void start(const PtyOptions& options);
  bool read_available(int timeout_ms);
  bool has_ended() const;  // without reaping it

  std::filesystem::path directory_;
  std::optional<testing_support::TempFolder> own_directory_;  // when none was given
  testing_support::PtyTerminal terminal_;
  bool master_readable_ = true;
  int error_pipe_ = -1;
  int output_pipe_ = -1;
  pid_t leader_ = -1;  // the session leader that stands in for the shell
  pid_t pid_ = -1;     // the program, its foreground job
  std::optional<ExitStatus> exit_status_;
  termios modes_at_start_{};
  std::string error_output_;
  std::string output_;
  std::string terminal_bytes_;
};

// True when the two sets of terminal modes agree in every flag and control character.
bool same_modes(const termios& a, const termios& b);

// The state letter of a process as the kernel shows it ("R", "S", "T", "Z" ...), or "" when
// there is no such process any more.
std::string process_state(pid_t pid);
// Whether the process has ended (a zombie not yet reaped counts as ended).
bool has_ended(pid_t pid);
// The first child of a process (the program a script started), or -1 when it has none.
pid_t first_child_of(pid_t pid);

}  // namespace e2e
