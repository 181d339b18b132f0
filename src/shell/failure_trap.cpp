// The trap's decisions: the untrapped failure report, and the failure handlers of the move and
// the sort, which share one form.
#include "shell/failure_trap.h"

#include <string>

#include "console/output.h"

namespace shell {
namespace {

constexpr std::string_view kNotFound = "KORVENT.DIR not found.";

// Closes every open file, says "not found" for a failure of the handler's own opening step, and
// ends the program. A failure while closing meets the pending one: the untrapped report.
[[noreturn]] void run_handler(trap::Trap& trap, console::Console& console,
                              directory::DirectoryFile& directory) {
  const trap::Handler handler = trap.in_force();
  trap.enter(trap::handler_step(handler));
  try {
    directory.close();
  } catch (const trap::Failure& again) {
    handle_failure(again, trap, console, directory);
  }
  if (trap.failure_point() == trap::opening_step(handler)) {
    console::write_text(console.screen(), kNotFound, true);
  }
  trap.resume_at(trap::handler_end_step(handler));
  throw trap::ProgramEnd{};
}

}  // namespace

void handle_failure(const trap::Failure& failure, trap::Trap& trap, console::Console& console,
                    directory::DirectoryFile& directory) {
  if (trap.pending() || trap.in_force() == trap::Handler::None) {
    report_untrapped(failure.code(), trap.step(), console);
  }
  trap.record_pending(failure.code());
  run_handler(trap, console, directory);
}

void report_untrapped(int code, trap::Label point, console::Console& console) {
  console::Screen& screen = console.screen();
  console::write_line_end(screen);
  console::write_text(screen, trap::failure_text(code));
  console::write_text(screen, " in line ");
  console::write_text(screen, std::to_string(trap::label_number(point)), true);
  throw trap::ProgramEnd{};
}

}  // namespace shell
