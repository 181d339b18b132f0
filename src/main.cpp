// Wires the real terminal, keyboard, speaker, printer and disk into the program and runs it.
// Everything that can make the program refuse to start is decided before anything is drawn.
#include <unistd.h>

#include <clocale>
#include <iostream>
#include <string_view>
#include <vector>

#include "console/break_request.h"
#include "console/console.h"
#include "platform/command_line.h"
#include "platform/posix_disk.h"
#include "platform/printer_ports.h"
#include "platform/signals.h"
#include "platform/speaker.h"
#include "platform/terminal.h"
#include "shell/program.h"

#if defined(__SANITIZE_ADDRESS__)
// The curses library keeps some of its memory until the process ends, by design.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libncursesw.so\nleak:libtinfo.so\n";
}
#endif

namespace {

constexpr std::string_view kProgramName = "korvent-reorg";
constexpr int kStatusRefused = 1;
constexpr int kStatusBadCommandLine = 2;

// Runs the program; once the terminal is given back and the final picture stands, a failure
// ending is told in one line on standard error, below the picture.
int run(const platform::CommandLine& command_line, int width) {
  std::unique_ptr<console::PrinterPort> printer =
      platform::open_printer_port(command_line.printer_destination);
  console::BreakRequest break_request;
  platform::install_signal_handlers(
      {&break_request, &platform::TerminalSpeaker::silence_from_signal});
  platform::Terminal terminal(break_request);
  platform::TerminalSpeaker speaker(STDOUT_FILENO, [&terminal] { terminal.ring_bell(); });
  console::Console console({terminal, terminal, speaker, *printer, break_request});
  platform::PosixDisk disk;
  shell::Outcome outcome;
  try {
    outcome = shell::run_program({console, disk, width, platform::give_back_break_signals});
  } catch (...) {
    terminal.close();  // a fault of the program itself: at least give the terminal back
    platform::give_back_all_signals();
    throw;
  }
  terminal.close();
  platform::give_back_all_signals();
  if (!outcome.error_line.empty()) {
    std::cerr << kProgramName << ": " << outcome.error_line << '\n';
  }
  return outcome.status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const platform::CommandLine command_line = platform::parse_command_line(arguments);
  switch (command_line.action) {
    case platform::CommandLine::Action::ShowHelp:
      std::cout << platform::usage_text(kProgramName);
      return 0;
    case platform::CommandLine::Action::ShowVersion:
      std::cout << platform::version_text();
      return 0;
    case platform::CommandLine::Action::Refuse:
      std::cerr << kProgramName << ": " << command_line.complaint << "\nTry '" << kProgramName
                << " --help' for more information.\n";
      return kStatusBadCommandLine;
    case platform::CommandLine::Action::Run:
      break;
  }
  // Only the character type matters: it decides how the terminal shows and sends characters.
  std::setlocale(LC_CTYPE, "");
  platform::TerminalSize size;
  if (std::optional<std::string> refusal = platform::terminal_refusal(&size)) {
    std::cerr << kProgramName << ": " << *refusal << '\n';
    return kStatusRefused;
  }
  return run(command_line, platform::line_width_for(size.columns));
}
