// Wires the real terminal, keyboard, speaker, printer and disk into the program and runs it.
// Everything that can make the program refuse to start is decided before anything is drawn.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/break_request.h"
#include "console/console.h"
#include "csvlib/csv_library.h"
#include "directory/directory_file.h"
#include "directory/journal.h"
#include "posix/command_line.h"
#include "posix/descriptor.h"
#include "posix/posix_disk.h"
#include "posix/signals.h"
#include "printing/printer_ports.h"
#include "shell/actions.h"
#include "shell/import_text.h"
#include "shell/program.h"
#include "shell/recovery.h"
#include "terminal/terminal.h"
#include "terminal/terminal_speaker.h"
#include "trap/failure.h"

// GCC says it builds with the address sanitizer by a macro, clang by a feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVENT_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KORVENT_ADDRESS_SANITIZER)
// The curses library keeps some of its memory until the process ends, by design.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libncursesw.so\nleak:libtinfo.so\n";
}
// Kept quiet about them too: a terminal type the library does not know leaves its first
// allocation unreachable, and a refusal's standard error holds the refusal's line alone.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

namespace {

constexpr std::string_view kProgramName = "korvent-reorg";
constexpr int kStatusRefused = 1;
constexpr int kStatusBadCommandLine = 2;
constexpr int kStatusSignalBase = 128;

// How a run ends for whoever started it: the exit status and the lines for standard error.
struct Ending {
  int status = shell::kStatusDone;
  std::vector<std::string> lines;  // each after the program's name
  std::string hint;                // a last line of its own, as it is
};

// The one place where the program's ending is told: each line on standard error after the
// program's name, then the status. Reached once everything the run took over has been given
// back, so the lines stand below the final picture.
// Written in one go with write(2): the program has no other use for the stream library, whose
// start-up would cost every run.
int end_with(const Ending& ending) {
  std::string text;
  for (const std::string& line : ending.lines) {
    text.append(kProgramName).append(": ").append(line).append(1, '\n');
  }
  if (!ending.hint.empty()) text.append(ending.hint).append(1, '\n');
  if (!text.empty()) platform::write_all(STDERR_FILENO, text);
  return ending.status;
}

Ending refused(int status, std::string line) {
  return {status, {std::move(line)}, {}};
}

// Stopped from outside, the run ends as the signal's own default would be told to a script,
// once the write-back it let finish is done; the Break typed at the keyboard stays 0.
Ending ending_of(const shell::Outcome& outcome, int stop_signal, const std::string& notice) {
  Ending ending{outcome.status, {}, {}};
  if (outcome.status == shell::kStatusDone && stop_signal != 0) {
    ending.status = kStatusSignalBase + stop_signal;
  }
  // An import with several problems tells each on a line of its own.
  std::string_view lines = outcome.error_line;
  while (!lines.empty()) {
    const std::size_t end = std::min(lines.find('\n'), lines.size());
    ending.lines.emplace_back(lines.substr(0, end));
    lines.remove_prefix(std::min(end + 1, lines.size()));
  }
  if (!notice.empty()) ending.lines.push_back(notice);
  return ending;
}

// What the disk calls of a run found on the way (a stranger under the journal's name), told
// after the rest, one line each.
Ending with_what_the_disk_found(Ending ending, const directory::Disk& disk) {
  ending.lines.insert(ending.lines.end(), disk.told().begin(), disk.told().end());
  return ending;
}

// Runs the program on the terminal. What it takes over has owners, given back in the reverse
// order of their making as they go: the terminal (with the final picture), then the signal
// handlers, then the printer port; the ending is told after. A terminal its description
// refuses is refused before the printer port is opened.
Ending run(const platform::CommandLine& command_line, const directory::Disk& start_up) {
  std::unique_ptr<console::PrinterPort> printer;
  console::BreakRequest break_request;
  platform::SignalHandlers signals(
      {&break_request, &platform::TerminalSpeaker::silence_from_signal});
  platform::Terminal::TakeOver taken = platform::Terminal::take_over(break_request);
  if (taken.refusal) {
    return with_what_the_disk_found(refused(kStatusRefused, *taken.refusal), start_up);
  }
  printer = platform::open_printer_port(command_line.printer_destination);
  platform::Terminal& terminal = *taken.terminal;
  const int width = platform::line_width_for(taken.size.columns);
  platform::TerminalSpeaker speaker(STDOUT_FILENO, [&terminal] { terminal.ring_bell(); });
  console::Console console({terminal, terminal, speaker, *printer, break_request});
  // A wait for another instance's lock ends early at a request to stop.
  platform::PosixDisk disk([&signals] { return signals.stop_signal() != 0; });
  const shell::Outcome outcome =
      shell::run_program({console,
                          disk,
                          width,
                          [&signals] { signals.give_back_break_signals(); },
                          {command_line.wait}});
  return with_what_the_disk_found(
      with_what_the_disk_found(ending_of(outcome, signals.stop_signal(), printer->notice_at_end()),
                               start_up),
      disk);
}

shell::Action action_of(const platform::CommandLine& command_line) {
  using Operation = platform::CommandLine::Operation;
  shell::Action action;
  switch (command_line.operation) {
    case Operation::Screen:
    case Operation::List:
      action.kind = shell::ActionKind::List;
      break;
    case Operation::Print:
      action.kind = shell::ActionKind::Print;
      break;
    case Operation::Sort:
      action.kind = shell::ActionKind::Sort;
      break;
    case Operation::Swap:
      action.kind = shell::ActionKind::Swap;
      break;
    case Operation::ExportCsv:
      action.kind = shell::ActionKind::ExportCsv;
      break;
    case Operation::ExportJson:
      action.kind = shell::ActionKind::ExportJson;
      break;
    case Operation::ImportCsv:
      action.kind = shell::ActionKind::ImportCsv;
      break;
    case Operation::ImportJson:
      action.kind = shell::ActionKind::ImportJson;
      break;
  }
  action.dry_run = command_line.dry_run;
  for (const platform::CommandLine::EntrySwap& swap : command_line.swaps) {
    action.swaps.push_back({swap.first, swap.second});
  }
  action.wait = command_line.wait;
  return action;
}

// All of a text on standard output; a reader that has gone away (a closed pipe) is told apart
// from a failed write. SIGPIPE is ignored while the action runs, so the write sees EPIPE.
shell::OutputWritten write_to_standard_output(std::string_view text) {
  const int error = platform::write_all(STDOUT_FILENO, text);
  if (error == 0) return {};
  if (error == EPIPE) return {shell::OutputWritten::Result::ReaderGone, {}};
  return {shell::OutputWritten::Result::Failed, std::strerror(error)};
}

// Runs one command-line action: no terminal, no screen, the line of a failure on standard error.
// An import is given what standard input held.
Ending run_action(const platform::CommandLine& command_line, std::string input,
                  const directory::Disk& start_up) {
  const bool prints = command_line.operation == platform::CommandLine::Operation::Print;
  std::unique_ptr<console::PrinterPort> printer =
      platform::open_printer_port(prints ? command_line.printer_destination : "none");
  // A request to stop lets a write-back finish, as on the screen.
  console::BreakRequest break_request;
  platform::SignalHandlers signals({&break_request, nullptr});
  // A wait for another instance's lock (--wait) ends early at Ctrl+C or a request to stop.
  platform::PosixDisk disk(
      [&break_request, &signals] { return break_request.is_set() || signals.stop_signal() != 0; });
  shell::Action action = action_of(command_line);
  action.input = std::move(input);
  const shell::Outcome outcome =
      shell::run_action(action, {disk, *printer, write_to_standard_output, platform::csv_library});
  signals.give_back_break_signals();  // the stop signal is settled from here on
  return with_what_the_disk_found(
      with_what_the_disk_found(ending_of(outcome, signals.stop_signal(), {}), start_up), disk);
}

// --help and --version go to standard output; a failed write (a full disk, a closed pipe) is
// told, with status 1, so that a script does not take a missing text for the whole one.
Ending show(const std::string& text) {
  if (std::optional<std::string> failure = platform::write_standard_output(text)) {
    return refused(kStatusRefused, *failure);
  }
  return {};
}

// The directory file, under the name the disk finds it by, and its journal: a listing printed
// into either would wreck the directory.
std::vector<std::string> files_never_printed_on() {
  platform::PosixDisk disk;
  const std::string name = disk.name_in_use(directory::kDirectoryFileName);
  std::vector<std::string> files{name, directory::journal_name(name)};
  try {
    // Through a symbolic link: the real file, and its journal beside it.
    if (const std::string real = disk.real_name(name); real != name) {
      files.push_back(real);
      files.push_back(directory::journal_name(real));
    }
  } catch (const trap::Failure&) {
    // A link that is not followed leads to no file the listing could reach.
  }
  if (name != directory::kDirectoryFileName) {
    files.emplace_back(directory::kDirectoryFileName);
    files.push_back(directory::journal_name(std::string(directory::kDirectoryFileName)));
  }
  return files;
}

Ending refuse_command_line(const std::string& complaint) {
  Ending ending = refused(kStatusBadCommandLine, complaint);
  ending.hint = "Try '" + std::string(kProgramName) + " --help' for more information.";
  return ending;
}

// Everything the program does from its command line on, up to its ending.
Ending run_command_line(const platform::CommandLine& command_line) {
  switch (command_line.action) {
    case platform::CommandLine::Action::ShowHelp:
      return show(platform::usage_text(kProgramName));
    case platform::CommandLine::Action::ShowVersion:
      return show(platform::version_text());
    case platform::CommandLine::Action::Refuse:
      return refuse_command_line(command_line.complaint);
    case platform::CommandLine::Action::Run:
      break;
  }
  // The folder first: every path after it, a printer file's too, is read as from there.
  if (!command_line.directory.empty()) {
    if (std::optional<std::string> failure = platform::enter_directory(command_line.directory)) {
      return refused(kStatusBadCommandLine, *failure);
    }
  }
  using Operation = platform::CommandLine::Operation;
  // Whatever the run, a printer that cannot be used is refused before the directory is opened,
  // so that no listing is ever printed into the directory file.
  if (std::optional<std::string> problem = platform::printer_destination_problem(
          command_line.printer_destination, files_never_printed_on())) {
    return refused(kStatusBadCommandLine, *problem);
  }
  // The import reads all of its input before anything opens the directory, so that an export
  // piped into it has let go of the directory before the import takes it.
  std::string input;
  if (command_line.operation == Operation::ImportCsv ||
      command_line.operation == Operation::ImportJson) {
    platform::StandardInput read = platform::read_standard_input(shell::kImportLimit);
    if (read.result == platform::StandardInput::Result::Terminal) {
      return refuse_command_line(
          "standard input is a terminal: --import reads the entries from a file or a pipe, "
          "as in 'korvent-reorg --import=csv < directory.csv'");
    }
    if (read.result == platform::StandardInput::Result::Failed) {
      return refused(kStatusRefused, read.trouble);
    }
    input = std::move(read.bytes);
  }
  // A write-back cut short by a crash or a power cut left its journal: the directory gets back
  // the bytes it had before, ahead of anything else.
  if (command_line.operation != Operation::Screen) {
    platform::PosixDisk recovery_disk;
    if (std::optional<std::string> refusal =
            shell::put_back_interrupted_write_back(recovery_disk, {command_line.wait})) {
      return with_what_the_disk_found(refused(kStatusRefused, *refusal), recovery_disk);
    }
    return run_action(command_line, std::move(input), recovery_disk);
  }
  // Only the character type matters: it decides how the terminal shows and sends characters.
  std::setlocale(LC_CTYPE, "");
  if (std::optional<std::string> refusal = platform::terminal_refusal()) {
    return refused(kStatusRefused, *refusal);
  }
  // The terminal's modes are untouched while the journal is played back: a wait for another
  // instance's lock still ends at Ctrl+C. The type's own refusals come as the terminal is taken
  // over, which reads its description once.
  platform::PosixDisk recovery_disk;
  if (std::optional<std::string> refusal =
          shell::put_back_interrupted_write_back(recovery_disk, {command_line.wait})) {
    return with_what_the_disk_found(refused(kStatusRefused, *refusal), recovery_disk);
  }
  return run(command_line, recovery_disk);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  // A fault of the program itself, an exception nothing else catches, is caught here only to be
  // thrown on: caught, it first unwinds through the owners of the terminal and the signals, so
  // the terminal is given back before the process dies.
  try {
    return end_with(run_command_line(platform::parse_command_line(arguments)));
  } catch (...) {
    throw;
  }
}
