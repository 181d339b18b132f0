// The command line: --printer=DEST, --help, --version; anything else is refused.
#include "platform/command_line.h"

namespace platform {
namespace {

// The "=" belongs to the prefix, so "--printer=none" leaves just "none" after the cut, and a bare
// "--printer" does not match and gets its own complaint.
constexpr std::string_view kPrinterOption = "--printer=";

// The result carries an empty destination, so one taken from an earlier argument is dropped.
CommandLine refuse(std::string complaint) {
  return {CommandLine::Action::Refuse, {}, std::move(complaint)};
}

}  // namespace

// Scans left to right, and the first argument other than a usable --printer= ends the scan:
// "--help --bogus" shows the help, "--bogus --help" is refused.
CommandLine parse_command_line(std::span<const std::string_view> arguments) {
  CommandLine result;
  for (std::string_view argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      return {CommandLine::Action::ShowHelp, {}, {}};
    }
    if (argument == "--version") {
      return {CommandLine::Action::ShowVersion, {}, {}};
    }
    if (argument.starts_with(kPrinterOption)) {
      std::string_view destination = argument.substr(kPrinterOption.size());
      // An empty destination stands for the default printer in the result, so letting it through
      // would hide the omission.
      if (destination.empty()) {
        return refuse("--printer= needs a destination");
      }
      result.printer_destination = destination;  // a later --printer= wins
      continue;
    }
    if (argument == "--printer") {
      return refuse("--printer needs a destination: --printer=DEST");
    }
    // Must come after the known options, which start with "-" too; a lone "-" also ends here.
    if (argument.starts_with("-")) {
      return refuse("unknown option '" + std::string(argument) + "'");
    }
    return refuse("unexpected argument '" + std::string(argument) + "'");
  }
  // Reached with the action still Run, also when there are no arguments.
  return result;
}

std::string usage_text(std::string_view program_name) {
  std::string text = "Usage: ";
  text += program_name;
  text +=
      " [--printer=DEST]\n"
      "Reorganises the dialing directory KORVENT.DIR in the current directory: move entries,\n"
      "print the directory, sort it by name.\n"
      "\n"
      "  --printer=DEST  where the printed listing goes instead of the first parallel printer:\n"
      "                  a printer device (/dev/lp0, /dev/usb/lp0), a file (appended to),\n"
      "                  'spool[:QUEUE]', spool-raw, spool-text: the print spool; or 'none'\n"
      "  --help          show this text and exit\n"
      "  --version       show the version and exit\n"
      "\n"
      "Without --printer the listing goes to /dev/lp0 when it exists, otherwise to the print\n"
      "spool's default queue when there is one.\n"
      "\n"
      "See man korvent-reorg for the menu, the answer keys, the printers and every message.\n";
  return text;
}

std::string version_text() {
  // Starts from a std::string because + cannot join two character literals.
  return std::string("korvent-reorg ") + KORVENT_VERSION + "\n";
}

}  // namespace platform
