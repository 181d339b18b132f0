// The failure endings: the trap decides, this carries the decision out on the directory file
// and, for the screen, on the screen.
#include "shell/failure_ending.h"

#include <optional>
#include <string>

#include "output/output.h"

namespace shell {
namespace {

// The failure text, " in line ", the label.
std::string untrapped_report(int code, trap::Label point) {
  return std::string(trap::failure_text(code)) + " in line " +
         std::to_string(trap::label_number(point));
}

}  // namespace

Ending decide_ending(const trap::Failure& failure, trap::Trap& trap,
                     directory::DirectoryFile& directory) {
  trap::Decision decision = trap.decide();
  Account account{decision.point, trap::reason_or_text(failure), std::nullopt};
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
  switch (decision.response) {
    case trap::Response::Report:
      return {decision.response, untrapped_report(shown_code, decision.point), account};
    case trap::Response::NotFound:
      trap.finish_handler();
      return {decision.response, "KORVENT.DIR not found.", account};
    case trap::Response::Silent:
      break;
  }
  trap.finish_handler();
  return {decision.response, "", account};
}

Account end_through_failure(const trap::Failure& failure, trap::Trap& trap,
                            console::Console& console, directory::DirectoryFile& directory) {
  Ending ending = decide_ending(failure, trap, directory);
  ending.account.lines_printed = console.printer().lines_printed();
  console::Screen& screen = console.screen();
  // The untrapped report begins on a line of its own; "not found" stands where the cursor is.
  if (ending.response == trap::Response::Report) console::write_line_end(screen);
  if (!ending.words.empty()) console::write_text(screen, ending.words, true);
  return ending.account;
}

}  // namespace shell
