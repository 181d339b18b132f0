// The command line.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

using Action = CommandLine::Action;

// One row of the table. complaint_part needs to be only a piece of the complaint; left empty it
// matches whatever complaint there is, because find("") gives 0.
struct CommandLineCase {
  std::vector<std::string_view> arguments;
  Action action;
  std::string printer;
  std::string complaint_part;
};

TEST(CommandLine, Cases) {
  const CommandLineCase cases[] = {
      {{}, Action::Run, "", ""},
      {{"--printer=/dev/usb/lp0"}, Action::Run, "/dev/usb/lp0", ""},
      {{"--printer=none"}, Action::Run, "none", ""},
      {{"--printer=a", "--printer=b"}, Action::Run, "b", ""},
      {{"--printer=out.txt", "--help"}, Action::ShowHelp, "", ""},
      {{"-h"}, Action::ShowHelp, "", ""},
      {{"--version"}, Action::ShowVersion, "", ""},
      {{"--printer="}, Action::Refuse, "", "needs a destination"},
      {{"--printer"}, Action::Refuse, "", "--printer=DEST"},
      {{"--print=x"}, Action::Refuse, "", "unknown option '--print=x'"},
      {{"-x"}, Action::Refuse, "", "unknown option '-x'"},
      {{"KORVENT.DIR"}, Action::Refuse, "", "unexpected argument 'KORVENT.DIR'"},
  };
  for (const CommandLineCase& c : cases) {
    const CommandLine result = parse_command_line(c.arguments);
    // front() on an empty vector is undefined, so the row without arguments gets a name of its
    // own.
    const std::string name = c.arguments.empty() ? "(none)" : std::string(c.arguments.front());
    EXPECT_EQ(result.action, c.action) << name;
    // Compared whatever the action, so a refusal or a help request must leave no destination
    // behind: "--printer=out.txt" followed by "--help" has to end with "", not "out.txt".
    EXPECT_EQ(result.printer_destination, c.printer) << name;
    EXPECT_NE(result.complaint.find(c.complaint_part), std::string::npos) << name;
    // A complaint has to stay on one line, whatever argument it quotes.
    EXPECT_EQ(result.complaint.find('\n'), std::string::npos) << name;
  }
}

TEST(CommandLine, UsageNamesTheProgramAndEveryOption) {
  const std::string usage = usage_text("korvent-reorg");
  // The name handed to usage_text has to come back in the usage line, so it is checked together
  // with the options.
  for (const char* part : {"Usage: korvent-reorg", "--printer=DEST", "--help", "--version"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
}  // namespace platform
