// The command line through getopt_long, the folder to work in, and the output of --help.
#include "posix/command_line.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

#include "posix/descriptor.h"

namespace platform {
namespace {

// '+': the options end at the first word that is not one, whatever the environment says;
// ':': a missing value is told apart from an unknown option.
constexpr char kShortOptions[] = "+:p:C:hV";

// The actions have long names only; their values lie beyond every character.
enum ActionOption { kList = 256, kPrint, kSort, kSwap, kExport, kImport, kDryRun, kWait };

// A null flag pointer makes getopt_long return the last column, so an option with a short form
// arrives as the same character either way. The all-null entry ends the table for getopt_long, and
// loops over the table have to step past its null name.
const option kLongOptions[] = {
    {"printer", required_argument, nullptr, 'p'},
    {"directory", required_argument, nullptr, 'C'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"list", no_argument, nullptr, kList},
    {"print", no_argument, nullptr, kPrint},
    {"sort", no_argument, nullptr, kSort},
    {"swap", required_argument, nullptr, kSwap},
    {"export", required_argument, nullptr, kExport},
    {"import", required_argument, nullptr, kImport},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"wait", required_argument, nullptr, kWait},
    {nullptr, 0, nullptr, 0},
};

using Operation = CommandLine::Operation;

// Starting from a fresh CommandLine drops whatever was read before: "--list --help" comes back
// with the operation still Screen.
CommandLine just(CommandLine::Action action) {
  CommandLine result;
  result.action = action;
  return result;
}

// As in just(), nothing parsed so far survives, so the parser may fill its own result before a
// check that ends here.
CommandLine refuse(std::string complaint) {
  CommandLine result;
  result.action = CommandLine::Action::Refuse;
  result.complaint = std::move(complaint);
  return result;
}

// The view points at a string literal in the table, so it stays valid after the return. A value
// that is not in the table gives an empty view.
std::string_view long_name_of_action(int option_value) {
  for (const option& entry : kLongOptions) {
    if (entry.val == option_value && entry.name != nullptr) return entry.name;
  }
  return {};
}

// How the user wrote the option getopt_long stopped at: "--name" (without any "=value") for a
// long option, "-c" for a short one.
std::string option_as_written(std::string_view word, int short_option) {
  // Without an '=' find() gives npos and the whole word is kept. An abbreviation stays as typed:
  // "--sw=0,1" becomes "--sw".
  if (word.starts_with("--")) {
    return std::string(word.substr(0, word.find('=')));
  }
  // Values from 256 up are no characters, so they are named from the table and never reach the
  // cast below.
  if (short_option >= kList) return "--" + std::string(long_name_of_action(short_option));
  return std::string("-") + static_cast<char>(short_option);
}

// Needed only for options that require a value; of those, 'C' is the one left to the default.
std::string_view value_name_of(int option_value) {
  switch (option_value) {
    case 'p':
      return "DEST";
    case kSwap:
      return "A,B";
    case kExport:
    case kImport:
      return "csv|json";
    case kWait:
      return "SECONDS";
    default:
      return "DIR";
  }
}

// The long options an abbreviation could stand for, when it could stand for more than one:
// "--printer, --print".
std::string names_beginning(std::string_view word) {
  // WORD must begin with "--". With no '=' the length is npos - 2, still far beyond the word, and
  // substr cuts it to what is there.
  const std::string_view typed = word.substr(2, word.find('=') - 2);
  std::string names;
  int count = 0;
  for (const option& entry : kLongOptions) {
    if (entry.name == nullptr || !std::string_view(entry.name).starts_with(typed)) continue;
    if (count++ > 0) names += ", ";
    names += "--" + std::string(entry.name);
  }
  // An empty string tells the caller that the word is not ambiguous but unknown. "--s" gives
  // "--sort, --swap".
  return count > 1 ? names : std::string();
}

// An entry number of --swap: decimal digits only, 1 to 60.
std::optional<int> entry_number(std::string_view text) {
  int number = 0;
  const char* const end = text.data() + text.size();
  // from_chars skips no blanks and takes no '+', but it does take a minus, hence the test for one.
  // "12x" stops before the end, and a number too large for int sets the error; both are refused.
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  if (text.empty() || text.front() == '-' || error != std::errc() || stop != end) {
    return std::nullopt;
  }
  if (number < 1 || number > 60) return std::nullopt;
  return number;
}

// "A,B" as the two entries of one exchange.
std::optional<CommandLine::EntrySwap> entry_swap(std::string_view value) {
  // The split is at the first comma, so "1,2,3" leaves "2,3" as the second number and "5," leaves
  // an empty one; entry_number refuses both. Two equal numbers pass.
  const std::size_t comma = value.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::optional<int> first = entry_number(value.substr(0, comma));
  const std::optional<int> second = entry_number(value.substr(comma + 1));
  if (!first || !second) return std::nullopt;
  return CommandLine::EntrySwap{*first, *second};
}

constexpr long kLongestWaitSeconds = 24L * 60 * 60;

// Seconds as decimal digits, with a fraction of up to three more after a point: "5", "0.25".
std::optional<std::chrono::milliseconds> wait_time(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // An empty part passes this test, so emptiness is checked separately.
  const auto digits_only = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // At most six digits keep the number within 999999, which fits a long, so the conversion below
  // cannot fail and its result goes unchecked. ".5" fails for its empty whole part, "5." for its
  // empty fraction, and "1.2.3" because "2.3" is not all digits.
  if (whole.empty() || whole.size() > 6 || !digits_only(whole) || !digits_only(fraction) ||
      fraction.size() > 3 || (point != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  long seconds = 0;
  std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
  long thousandths = 0;
  // Missing places count as zeros: "25" runs 2, 25, 250, so a fraction of .25 is 250 thousandths
  // and not 25.
  for (std::size_t i = 0; i < 3; ++i) {
    thousandths = thousandths * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  }
  // The limit itself is allowed: "86400" and "86400.000" pass, "86400.001" does not.
  if (seconds > kLongestWaitSeconds || (seconds == kLongestWaitSeconds && thousandths > 0)) {
    return std::nullopt;
  }
  return std::chrono::milliseconds(seconds * 1000 + thousandths);
}

// Anything but "csv" counts as json here, so the value of an export or import must have been
// checked before the call. The default stands for kExport.
Operation operation_of(int option_value, std::string_view value) {
  switch (option_value) {
    case kList:
      return Operation::List;
    case kPrint:
      return Operation::Print;
    case kSort:
      return Operation::Sort;
    case kSwap:
      return Operation::Swap;
    case kImport:
      return value == "csv" ? Operation::ImportCsv : Operation::ImportJson;
    default:
      return value == "csv" ? Operation::ExportCsv : Operation::ExportJson;
  }
}

}  // namespace

// Words are taken from left to right, and the first --help, --version or mistake ends the reading:
// "--help --bogus" shows the help. getopt_long keeps its position and the current value in
// globals, so two threads must not be in here at once.
CommandLine parse_command_line(std::span<const std::string_view> arguments) {
  // getopt_long wants a writable argv of C strings; it reorders nothing here ('+').
  std::vector<std::string> words{"korvent-reorg"};
  // The copies supply the terminating null that a string_view does not promise. The program name
  // comes first because getopt_long begins at index 1.
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // Pointers are taken only once the vector is complete, since growing it could move the strings.
  // optarg points into these words as well, so they have to outlive the loop.
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  // The closing null is part of the argv convention and is not counted in argc.
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  CommandLine result;
  // With glibc, 0 rather than 1 also clears the position inside a group of short options, which an
  // early return after the h of "-hV" would leave behind.
  optind = 0;  // start afresh: every call reads a new command line
  opterr = 0;  // the complaints are made here, in one line
  for (;;) {
    // Noted before the call, because getopt_long moves optind past the option and its separate
    // value: "-p x" takes it from 1 to 3. Inside a group it stays on the same word until the last
    // letter.
    const int option_index = optind == 0 ? 1 : optind;
    const int found = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (found == -1) {
      break;
    }
    // Looked up only after the test for -1: at the end of the line option_index can equal argc,
    // which is past the last word.
    const std::string_view word = words[static_cast<std::size_t>(option_index)];
    switch (found) {
      case 'h':
        return just(CommandLine::Action::ShowHelp);
      case 'V':
        return just(CommandLine::Action::ShowVersion);
      case 'p':
      case 'C':
        // An empty value, as in "--printer=", is refused because an empty string in the result
        // already means that the option was not given.
        if (optarg == nullptr || *optarg == '\0') {
          return refuse("option '" + option_as_written(word, found) + "' needs a " +
                        (found == 'p' ? "destination" : "directory"));
        }
        (found == 'p' ? result.printer_destination : result.directory) = optarg;
        break;
      case kDryRun:
        result.dry_run = true;
        break;
      case kWait: {
        const std::string_view value = optarg == nullptr ? "" : optarg;
        const std::optional<std::chrono::milliseconds> wait = wait_time(value);
        if (!wait) {
          return refuse("'--wait=" + std::string(value) +
                        "' wants seconds, from 0 to 86400: --wait=SECONDS");
        }
        result.wait = *wait;
        break;
      }
      case kSwap:
      case kExport:
      case kImport:
      case kList:
      case kPrint:
      // The value is checked before the one-action rule, so "--list --swap=0,1" complains about
      // the entry numbers and not about the second action.
      case kSort: {
        const std::string_view value = optarg == nullptr ? "" : optarg;
        if (found == kSwap) {
          const std::optional<CommandLine::EntrySwap> swap = entry_swap(value);
          if (!swap) {
            return refuse("'--swap=" + std::string(value) +
                          "' wants two entry numbers from 1 to 60: --swap=A,B");
          }
          result.swaps.push_back(*swap);
        }
        if ((found == kExport || found == kImport) && value != "csv" && value != "json") {
          return refuse("'--" + std::string(long_name_of_action(found)) + "=" + std::string(value) +
                        "' wants csv or json");
        }
        const Operation operation = operation_of(found, value);
        // Screen doubles as "no action yet". Only a swap after a swap passes: "--list --list" and
        // "--export=csv --export=json" are both refused.
        if (result.operation != Operation::Screen &&
            !(operation == Operation::Swap && result.operation == Operation::Swap)) {
          return refuse("one action per run: '" + option_as_written(word, found) +
                        "' comes after another");
        }
        result.operation = operation;
        break;
      }
      case ':':
        // optopt holds the option's value from the table, and the hint uses the long name even for
        // a short option: "-p" as the last word gives "option '-p' needs a value: --printer=DEST".
        return refuse("option '" + option_as_written(word, optopt) + "' needs a value: --" +
                      std::string(long_name_of_action(optopt)) + "=" +
                      std::string(value_name_of(optopt)));
      default:  // '?'
        // For a long option given a value it does not take, optopt is that option's table value,
        // as with "--list=x"; for an unknown or ambiguous one it is 0. This test therefore has to
        // precede the two below.
        if (word.starts_with("--") && optopt != 0) {
          return refuse("option '" + option_as_written(word, optopt) + "' takes no value");
        }
        if (word.starts_with("--")) {
          if (std::string names = names_beginning(word); !names.empty()) {
            return refuse("option '" + option_as_written(word, 0) + "' is ambiguous: " + names);
          }
          return refuse("unknown option '" + std::string(word) + "'");
        }
        return refuse("unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'");
    }
  }
  // The loop stops at the first word that is no option or after "--", and either way a remaining
  // word is refused; only the first is named.
  if (optind < argc) {
    return refuse("unexpected argument '" + words[static_cast<std::size_t>(optind)] + "'");
  }
  const bool imports =
      result.operation == Operation::ImportCsv || result.operation == Operation::ImportJson;
  // Checked after the loop because --dry-run may stand before or after --import.
  if (result.dry_run && !imports) {
    return refuse("'--dry-run' goes with --import only");
  }
  return result;
}

// The change holds for the whole process: relative paths used afterwards start from the new
// directory.
std::optional<std::string> enter_directory(const std::string& directory) {
  if (::chdir(directory.c_str()) != 0) {
    return "cannot work in '" + directory + "': " + std::strerror(errno);
  }
  return std::nullopt;
}

// Writes straight to the descriptor, past the stdio and iostream buffers, so text still waiting in
// those would come out later than this. An empty TEXT succeeds without a write.
std::optional<std::string> write_standard_output(std::string_view text) {
  if (const int error = write_all(STDOUT_FILENO, text); error != 0) {
    return std::string("cannot write to standard output: ") + std::strerror(error);
  }
  return std::nullopt;
}

// Only a sure terminal is turned away. isatty also returns 0 for a closed descriptor, whose error
// then comes from read_all.
StandardInput read_standard_input(std::size_t limit) {
  StandardInput input;
  if (::isatty(STDIN_FILENO) == 1) {
    input.result = StandardInput::Result::Terminal;
    return input;
  }
  // More than `limit` bytes in the result mean that the input was too large. `limit` must be below
  // the largest size_t, or the sum wraps to 0 and nothing is read.
  const ReadOutcome read = read_all(STDIN_FILENO, input.bytes, limit + 1);
  // Bytes that came before the failure stay in `bytes`, so the result has to be looked at first.
  if (read.error != 0) {
    input.result = StandardInput::Result::Failed;
    input.trouble = std::string("cannot read standard input: ") + std::strerror(read.error);
  }
  return input;
}

// The program name is filled in on the first line only. The options, the range 1 to 60 and the
// formats repeat by hand what the table and the parser accept, so a change there needs one here.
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
      "      --list           write the listing on standard output as UTF-8 text\n"
      "      --print          print the listing on the printer\n"
      "      --sort           sort the directory by name, without asking\n"
      "      --swap=A,B       exchange entries A and B (1 to 60), then write the\n"
      "                         directory back; may be repeated, applied in order\n"
      "      --export=FORMAT  every entry with every field on standard output, as\n"
      "                         FORMAT csv or json\n"
      "      --import=FORMAT  read entries in FORMAT csv or json from standard input,\n"
      "                         as the export writes them (any entries, any of their\n"
      "                         fields), check all of it, then write back the\n"
      "                         entries that change; an export imported unchanged\n"
      "                         writes nothing\n"
      "      --dry-run        with --import: write nothing, list on standard output\n"
      "                         each entry that would change and its fields\n"
      "      --wait=SECONDS   wait up to SECONDS for another korvent-reorg that is\n"
      "                         sorting or moving entries, instead of ending at once\n"
      "  -h, --help           show this text and exit\n"
      "  -V, --version        show the version and exit\n"
      "\n"
      "DEST is one of:\n"
      "  /dev/lp0, /dev/usb/lp0  a printer device\n"
      "  FILE                    a file, appended to; ./none and ./spool are files\n"
      "                            of those names in the current directory\n"
      "  none                    no printer: printing fails\n"
      "  -                       standard output (a pipe or a file, not a terminal),\n"
      "                            the listing's own bytes; ./- is a file named -\n"
      "  spool, spool:QUEUE      the print spool's default queue, or QUEUE\n"
      "  spool-raw[:QUEUE]       the same, always sent the listing's own bytes\n"
      "  spool-text[:QUEUE]      the same, always sent the listing as text\n"
      "Without --printer the listing goes to /dev/lp0 when it exists, otherwise to\n"
      "the print spool's default queue when there is one.\n"
      "\n"
      "An action (at most one per run) needs no terminal; without one the menu\n"
      "runs on the terminal. Readers (--list, --print, --export, the menu's listing)\n"
      "read while another instance shows its grid; only its writing back, which\n"
      "takes a moment, keeps them waiting, for two seconds at most (or --wait).\n"
      "\n"
      "Exit status: 0 when ended from the menu or by a Break, 1 when refused or\n"
      "ended by a failure, 2 for a bad command line, 128 + N when stopped by\n"
      "signal N from another process (143 for SIGTERM, 129 SIGHUP, 130 SIGINT).\n"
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
