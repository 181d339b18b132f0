// The failure endings: the trap decides, this carries the decision out on the screen and on
// the directory file.
#include "shell/failure_ending.h"

#include <optional>
#include <string>

#include "console/output.h"

namespace shell {
namespace {

// A line end, the failure text, " in line ", the label, a line end.
void report_untrapped(int code, trap::Label point, console::Screen& screen) {
  console::write_line_end(screen);
  console::write_text(screen, trap::failure_text(code));
  console::write_text(screen, " in line ");
  console::write_text(screen, std::to_string(trap::label_number(point)), true);
}

}  // namespace

Account end_through_failure(const trap::Failure& failure, trap::Trap& trap,
                            console::Console& console, directory::DirectoryFile& directory) {
  trap::Decision decision = trap.decide();
  Account account{decision.point, trap::reason_or_text(failure), console.printer().lines_printed()};
  int shown_code = failure.code();
  if (decision.response != trap::Response::Report) {
    // The handler closes every open file. A failure now meets the pending one: the untrapped
    // report with the handler's own label.
    try {
      directory.close();
    } catch (const trap::Failure& again) {
      decision = trap.decide();
      shown_code = again.code();
      account.why += "; closing KORVENT.DIR failed too: " + trap::reason_or_text(again);
    }
  }
  console::Screen& screen = console.screen();
  switch (decision.response) {
    case trap::Response::Report:
      report_untrapped(shown_code, decision.point, screen);
      return account;
    case trap::Response::NotFound:
      console::write_text(screen, "KORVENT.DIR not found.", true);
      break;
    case trap::Response::Silent:
      break;
  }
  trap.finish_handler();
  return account;
}

}  // namespace shell
