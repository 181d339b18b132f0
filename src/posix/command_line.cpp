// The command line through getopt_long, the folder to work in, and the output of --help.
#include "posix/command_line.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "posix/descriptor.h"

namespace platform {
namespace {

// '+': the options end at the first word that is not one, whatever the environment says;
// ':': a missing value is told apart from an unknown option.
constexpr char kShortOptions[] = "+:p:C:hV";

const option kLongOptions[] = {
    {"printer", required_argument, nullptr, 'p'},
    {"directory", required_argument, nullptr, 'C'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

CommandLine refuse(std::string complaint) {
  CommandLine result;
  result.action = CommandLine::Action::Refuse;
  result.complaint = std::move(complaint);
  return result;
}

// How the user wrote the option getopt_long stopped at: "--name" (without any "=value") for a
// long option, "-c" for a short one.
std::string option_as_written(std::string_view word, int short_option) {
  if (word.starts_with("--")) {
    return std::string(word.substr(0, word.find('=')));
  }
  return std::string("-") + static_cast<char>(short_option);
}

std::string_view long_name_of(int short_option) {
  for (const option& entry : kLongOptions) {
    if (entry.val == short_option && entry.name != nullptr) {
      return entry.name;
    }
  }
  return {};
}

std::string_view value_name_of(int short_option) {
  return short_option == 'p' ? "DEST" : "DIR";
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string_view> arguments) {
  // getopt_long wants a writable argv of C strings; it reorders nothing here ('+').
  std::vector<std::string> words{"korvent-reorg"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  CommandLine result;
  optind = 0;  // start afresh: every call reads a new command line
  opterr = 0;  // the complaints are made here, in one line
  for (;;) {
    const int option_index = optind == 0 ? 1 : optind;
    const int found = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (found == -1) {
      break;
    }
    const std::string_view word = words[static_cast<std::size_t>(option_index)];
    switch (found) {
      case 'h':
        return {CommandLine::Action::ShowHelp, {}, {}, {}};
      case 'V':
        return {CommandLine::Action::ShowVersion, {}, {}, {}};
      case 'p':
      case 'C':
        if (*optarg == '\0') {
          return refuse("option '" + option_as_written(word, found) + "' needs a " +
                        (found == 'p' ? "destination" : "directory"));
        }
        (found == 'p' ? result.printer_destination : result.directory) = optarg;
        break;
      case ':':
        return refuse("option '" + option_as_written(word, optopt) + "' needs a value: --" +
                      std::string(long_name_of(optopt)) + "=" + std::string(value_name_of(optopt)));
      default:  // '?'
        if (word.starts_with("--") && optopt != 0) {
          return refuse("option '" + option_as_written(word, optopt) + "' takes no value");
        }
        if (word.starts_with("--")) {
          return refuse("unknown option '" + std::string(word) + "'");
        }
        return refuse("unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'");
    }
  }
  if (optind < argc) {
    return refuse("unexpected argument '" + words[static_cast<std::size_t>(optind)] + "'");
  }
  return result;
}

std::optional<std::string> enter_directory(const std::string& directory) {
  if (::chdir(directory.c_str()) != 0) {
    return "cannot work in '" + directory + "': " + std::strerror(errno);
  }
  return std::nullopt;
}

std::optional<std::string> write_standard_output(std::string_view text) {
  if (const int error = write_all(STDOUT_FILENO, text); error != 0) {
    return std::string("cannot write to standard output: ") + std::strerror(error);
  }
  return std::nullopt;
}

std::string usage_text(std::string_view program_name) {
  std::string text = "Usage: ";
  text += program_name;
  text +=
      " [OPTION]...\n"
      "Reorganise the dialing directory KORVENT.DIR in the current directory:\n"
      "move entries, print the directory, sort it by name.\n"
      "\n"
      "  -p, --printer=DEST   send the printed listing to DEST (below) instead of the\n"
      "                         first parallel printer\n"
      "  -C, --directory=DIR  work in DIR, as if started there\n"
      "  -h, --help           show this text and exit\n"
      "  -V, --version        show the version and exit\n"
      "\n"
      "DEST is one of:\n"
      "  /dev/lp0, /dev/usb/lp0  a printer device\n"
      "  FILE                    a file, appended to; ./none and ./spool are files\n"
      "                            of those names in the current directory\n"
      "  none                    no printer: printing fails\n"
      "  spool, spool:QUEUE      the print spool's default queue, or QUEUE\n"
      "  spool-raw[:QUEUE]       the same, always sent the listing's own bytes\n"
      "  spool-text[:QUEUE]      the same, always sent the listing as text\n"
      "Without --printer the listing goes to /dev/lp0 when it exists, otherwise to\n"
      "the print spool's default queue when there is one.\n"
      "\n"
      "Exit status: 0 when ended from the menu or by a Break, 1 when refused or\n"
      "ended by a failure, 2 for a bad command line.\n"
      "See man korvent-reorg for the menu, the answer keys, the printers and every\n"
      "message.\n";
  return text;
}

std::string version_text() {
  return std::string("korvent-reorg ") + KORVENT_VERSION +
         "\n"
         "Copyright (c) 2026 the korvent-reorg authors\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace platform
