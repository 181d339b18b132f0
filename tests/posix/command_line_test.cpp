// The command line: the options every Unix tool reads, and the folder it is asked to work in.
#include "posix/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "support/posix_printers.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

using Action = CommandLine::Action;

// One row of the table below: the words after the program name and what parsing them must give.
// The printer and directory columns count for Run rows alone; in the other rows they are empty
// filler.
struct CommandLineCase {
  // Views into string literals, which live as long as the program, so a row owns no argument text.
  // A row built from a temporary string would dangle.
  std::vector<std::string_view> arguments;
  Action action;
  std::string printer;
  std::string directory;
  std::string complaint_part;  // for Refuse
};

// Builds the label that names a failing row: {"-p", "none"} becomes "( '-p' 'none' )" and no
// arguments give "( )". The quotes keep an empty argument visible, as in "( '-p' '' )". The test
// of the actions also searches this label, so its text is more than decoration.
std::string joined(const std::vector<std::string_view>& arguments) {
  std::string text = "(";
  for (std::string_view argument : arguments) {
    // The view is copied into a string first because a literal and a string_view cannot be joined
    // with +.
    text += " '" + std::string(argument) + "'";
  }
  return text + " )";
}

// Each row is parsed on its own and checked with EXPECT, so one wrong row does not hide the ones
// after it.
TEST(CommandLine, ReadsEveryFormOfTheOptionsAndRefusesTheRest) {
  // An abbreviation counts when a single option begins with it: "--printe" can only be --printer,
  // since --print is shorter, while "--pr" begins both and is refused. A word taken as a value is
  // not read as an option, so "--printer=--help" and "-p -C" name destinations. Short options are
  // read letter by letter: "-hx" shows the help before the x is reached, "-xh" stops at the x.
  const CommandLineCase cases[] = {
      {{}, Action::Run, "", "", ""},
      // The three forms of the printer, abbreviations, and the last one winning.
      {{"--printer=/dev/usb/lp0"}, Action::Run, "/dev/usb/lp0", "", ""},
      {{"--printer", "spool:office"}, Action::Run, "spool:office", "", ""},
      {{"-p", "none"}, Action::Run, "none", "", ""},
      {{"-pout.txt"}, Action::Run, "out.txt", "", ""},
      {{"--printe=a", "--printer", "b"}, Action::Run, "b", "", ""},
      {{"--printer=--help"}, Action::Run, "--help", "", ""},
      {{"-p", "-C"}, Action::Run, "-C", "", ""},
      // The folder.
      {{"--directory=/srv/term"}, Action::Run, "", "/srv/term", ""},
      {{"--directory", "a b"}, Action::Run, "", "a b", ""},
      {{"-C", "x", "-C", "y"}, Action::Run, "", "y", ""},
      {{"--dir=d", "-p", "f"}, Action::Run, "f", "d", ""},
      // "--" ends the options; what follows is a word like any other.
      {{"-p", "f", "--"}, Action::Run, "f", "", ""},
      {{"--", "--help"}, Action::Refuse, "", "", "unexpected argument '--help'"},
      // Help and version win when they come first, whatever follows.
      {{"--printer=out.txt", "--help"}, Action::ShowHelp, "", "", ""},
      {{"-h"}, Action::ShowHelp, "", "", ""},
      {{"--he"}, Action::ShowHelp, "", "", ""},
      {{"-h", "--no-such"}, Action::ShowHelp, "", "", ""},
      {{"--version"}, Action::ShowVersion, "", "", ""},
      {{"-V"}, Action::ShowVersion, "", "", ""},
      {{"--v"}, Action::ShowVersion, "", "", ""},
      // Refusals.
      {{"--printer="}, Action::Refuse, "", "", "'--printer' needs a destination"},
      {{"-p", ""}, Action::Refuse, "", "", "'-p' needs a destination"},
      {{"--directory="}, Action::Refuse, "", "", "'--directory' needs a directory"},
      {{"--printer"}, Action::Refuse, "", "", "'--printer' needs a value: --printer=DEST"},
      {{"-C"}, Action::Refuse, "", "", "'-C' needs a value: --directory=DIR"},
      {{"--help=x"}, Action::Refuse, "", "", "option '--help' takes no value"},
      {{"--printers=x"}, Action::Refuse, "", "", "unknown option '--printers=x'"},
      {{"--colour"}, Action::Refuse, "", "", "unknown option '--colour'"},
      // --print and --printer share their first letters.
      {{"--pr=a"}, Action::Refuse, "", "", "option '--pr' is ambiguous: --printer, --print"},
      {{"--s"}, Action::Refuse, "", "", "option '--s' is ambiguous: --sort, --swap"},
      {{"-x"}, Action::Refuse, "", "", "unknown option '-x'"},
      {{"-Vx"}, Action::ShowVersion, "", "", ""},
      {{"-hx"}, Action::ShowHelp, "", "", ""},
      {{"-xh"}, Action::Refuse, "", "", "unknown option '-x'"},
      {{"KORVENT.DIR"}, Action::Refuse, "", "", "unexpected argument 'KORVENT.DIR'"},
      {{"KORVENT.DIR", "--help"}, Action::Refuse, "", "", "unexpected argument 'KORVENT.DIR'"},
      {{"-"}, Action::Refuse, "", "", "unexpected argument '-'"},
  };
  for (const CommandLineCase& c : cases) {
    const CommandLine result = parse_command_line(c.arguments);
    const std::string name = joined(c.arguments);
    EXPECT_EQ(result.action, c.action) << name;
    // The row "--printer=out.txt --help" expects an empty printer although a destination came
    // first, so these two fields can be compared for Run alone.
    if (c.action == Action::Run) {
      EXPECT_EQ(result.printer_destination, c.printer) << name;
      EXPECT_EQ(result.directory, c.directory) << name;
    }
    // Searching for an empty part finds it at position 0, so this check passes by itself for the
    // rows that are not refused; the next one covers them.
    EXPECT_NE(result.complaint.find(c.complaint_part), std::string::npos)
        << name << ": " << result.complaint;
    // Holds in both directions: a refusal must give a reason, and Run, ShowHelp and ShowVersion
    // must leave the complaint empty.
    EXPECT_EQ(result.complaint.empty(), c.action != Action::Refuse) << name;
    // A complaint has to stay on one line, even where it quotes the argument it refuses.
    EXPECT_EQ(result.complaint.find('\n'), std::string::npos) << name;
  }
}

// One action per run, --swap as often as wanted; a bad value or a second action is refused
// before anything is opened.
TEST(CommandLine, ReadsOneActionAndRefusesTwo) {
  using Operation = CommandLine::Operation;
  using Swaps = std::vector<CommandLine::EntrySwap>;
  // A row is either accepted or refused, and complaint_part decides which. In refused rows the
  // operation is Screen and the swaps are empty as filler; neither is compared there.
  struct Case {
    std::vector<std::string_view> arguments;
    Operation operation;
    // Compared as a vector, so order and repeats count: 3,4 then 4,3 then 7,7 must arrive as three
    // swaps in that order, with the reversed pair and the entry swapped with itself both kept.
    Swaps swaps;
    std::string complaint_part;  // empty: accepted
  };
  // A full name wins over a longer option that begins with it, so "--print" is the action and not
  // a short form of --printer. When two actions meet, the complaint names the later one:
  // "--swap=1,2 --list" blames '--list'. The entry number 99999999999 does not fit in 32 bits and
  // must be refused, not wrapped round into the range 1 to 60.
  const Case cases[] = {
      {{}, Operation::Screen, {}, ""},
      {{"--list"}, Operation::List, {}, ""},
      {{"--print", "-p", "out.txt"}, Operation::Print, {}, ""},
      {{"--sort", "-C", "d"}, Operation::Sort, {}, ""},
      {{"--so"}, Operation::Sort, {}, ""},
      {{"--export=csv"}, Operation::ExportCsv, {}, ""},
      {{"--export", "json"}, Operation::ExportJson, {}, ""},
      {{"--swap=1,60"}, Operation::Swap, {{1, 60}}, ""},
      {{"--swap=3,4", "--swap", "4,3", "--sw=7,7"}, Operation::Swap, {{3, 4}, {4, 3}, {7, 7}}, ""},
      // Two actions, the same one twice, a stray word.
      {{"--list", "--sort"}, Operation::Screen, {}, "one action per run: '--sort'"},
      {{"--swap=1,2", "--list"}, Operation::Screen, {}, "one action per run: '--list'"},
      {{"--sort", "--swap=1,2"}, Operation::Screen, {}, "one action per run: '--swap'"},
      {{"--list", "--list"}, Operation::Screen, {}, "one action per run"},
      {{"--export=csv", "--export=json"}, Operation::Screen, {}, "one action per run"},
      {{"--sort", "KORVENT.DIR"}, Operation::Screen, {}, "unexpected argument 'KORVENT.DIR'"},
      {{"--list=x"}, Operation::Screen, {}, "option '--list' takes no value"},
      // Entry numbers 1 to 60, two of them, in decimal digits.
      {{"--swap=0,5"}, Operation::Screen, {}, "'--swap=0,5' wants two entry numbers"},
      {{"--swap=1,61"}, Operation::Screen, {}, "from 1 to 60: --swap=A,B"},
      {{"--swap=-1,5"}, Operation::Screen, {}, "'--swap=-1,5'"},
      {{"--swap=+1,5"}, Operation::Screen, {}, "'--swap=+1,5'"},
      {{"--swap=1"}, Operation::Screen, {}, "'--swap=1'"},
      {{"--swap=1,2,3"}, Operation::Screen, {}, "'--swap=1,2,3'"},
      {{"--swap=1, 2"}, Operation::Screen, {}, "'--swap=1, 2'"},
      {{"--swap=,"}, Operation::Screen, {}, "'--swap=,'"},
      {{"--swap=99999999999,1"}, Operation::Screen, {}, "'--swap=99999999999,1'"},
      {{"--swap"}, Operation::Screen, {}, "'--swap' needs a value: --swap=A,B"},
      {{"--export=xml"}, Operation::Screen, {}, "'--export=xml' wants csv or json"},
      {{"--export=CSV"}, Operation::Screen, {}, "wants csv or json"},
      {{"--export"}, Operation::Screen, {}, "'--export' needs a value: --export=csv|json"},
      // The import, with or without its dry run, which goes with nothing else.
      {{"--import=csv"}, Operation::ImportCsv, {}, ""},
      {{"--import", "json", "-C", "d"}, Operation::ImportJson, {}, ""},
      {{"--dry-run", "--import=csv"}, Operation::ImportCsv, {}, ""},
      {{"--import=json", "--dry-run"}, Operation::ImportJson, {}, ""},
      {{"--import=csv", "--sort"}, Operation::Screen, {}, "one action per run: '--sort'"},
      {{"--export=csv", "--import=csv"}, Operation::Screen, {}, "one action per run: '--import'"},
      {{"--import=csv", "edited.csv"}, Operation::Screen, {}, "unexpected argument 'edited.csv'"},
      {{"--import=xml"}, Operation::Screen, {}, "'--import=xml' wants csv or json"},
      {{"--import"}, Operation::Screen, {}, "'--import' needs a value: --import=csv|json"},
      {{"--dry-run"}, Operation::Screen, {}, "'--dry-run' goes with --import only"},
      {{"--sort", "--dry-run"}, Operation::Screen, {}, "'--dry-run' goes with --import only"},
  };
  for (const Case& c : cases) {
    const CommandLine result = parse_command_line(c.arguments);
    const std::string name = joined(c.arguments);
    if (c.complaint_part.empty()) {
      EXPECT_EQ(result.action, Action::Run) << name << ": " << result.complaint;
      EXPECT_EQ(result.operation, c.operation) << name;
      EXPECT_EQ(result.swaps, c.swaps) << name;
      // The expected value comes from the label, not from a column: a row expects a dry run when
      // its arguments contain "--dry-run" written out. A new row with an abbreviated form would
      // wrongly expect false here.
      EXPECT_EQ(result.dry_run, name.find("--dry-run") != std::string::npos) << name;
    } else {
      // For a refused row just the action and the complaint are checked; what the operation, swaps
      // and dry_run hold after a refusal is left open.
      EXPECT_EQ(result.action, Action::Refuse) << name;
      EXPECT_NE(result.complaint.find(c.complaint_part), std::string::npos)
          << name << ": " << result.complaint;
    }
  }
}

// --wait with any action or none, in seconds with up to three decimals, at most a day.
TEST(CommandLine, ReadsTheWaitInSecondsAndRefusesWhatIsNone) {
  using std::chrono::milliseconds;
  // The limit is inclusive: 86400 seconds are 86400000 milliseconds and pass, one millisecond more
  // is refused. 0.25 gives 250, while 0.0001 has a fourth decimal and is refused instead of being
  // rounded to zero. Digits are needed on both sides of the point. Unlike the actions, a repeated
  // wait is accepted and the last one wins, so 3 then 7 gives 7000.
  const struct {
    std::vector<std::string_view> arguments;
    // Optional because zero is a valid wait: "--wait=0" and no --wait at all both give 0
    // milliseconds, which must stay distinct from a refusal.
    std::optional<milliseconds> wait;  // no value: refused
  } cases[] = {
      {{}, milliseconds(0)},
      {{"--list", "--wait=5"}, milliseconds(5000)},
      {{"--wait", "0.25", "--sort"}, milliseconds(250)},
      {{"--wai=1.5", "--export=csv"}, milliseconds(1500)},
      {{"--wait=0"}, milliseconds(0)},
      {{"--wait=86400"}, milliseconds(86400000)},
      {{"--wait=3", "--wait=7", "--swap=1,2"}, milliseconds(7000)},
      {{"--wait=86400.001"}, std::nullopt},
      {{"--wait=999999999999"}, std::nullopt},
      {{"--wait=-1"}, std::nullopt},
      {{"--wait=1e3"}, std::nullopt},
      {{"--wait=.5"}, std::nullopt},
      {{"--wait=5."}, std::nullopt},
      {{"--wait=0.0001"}, std::nullopt},
      {{"--wait=five"}, std::nullopt},
      {{"--wait="}, std::nullopt},
      {{"--wait"}, std::nullopt},
  };
  for (const auto& c : cases) {
    const CommandLine result = parse_command_line(c.arguments);
    const std::string name = joined(c.arguments);
    if (c.wait) {
      EXPECT_EQ(result.action, Action::Run) << name << ": " << result.complaint;
      EXPECT_EQ(result.wait, *c.wait) << name;
    } else {
      EXPECT_EQ(result.action, Action::Refuse) << name;
      // The option and its unit must both be named, whether the value is malformed, empty or left
      // out.
      EXPECT_NE(result.complaint.find("--wait"), std::string::npos) << name;
      EXPECT_NE(result.complaint.find("SECONDS"), std::string::npos) << name << result.complaint;
    }
  }
}

// The help is read on an 80-column terminal: no line wraps, and it names every option.
TEST(CommandLine, HelpFitsEightyColumnsAndNamesEveryOption) {
  const std::string usage = usage_text("korvent-reorg");
  // The blank after "--print " matters: without it the entry "--printer=DEST" would satisfy the
  // search and a missing --print would go unnoticed.
  for (const char* part :
       {"Usage: korvent-reorg", "-p, --printer=DEST", "-C, --directory=DIR", "--list", "--print ",
        "--sort", "--swap=A,B", "--export=FORMAT", "--import=FORMAT", "--dry-run", "--wait=SECONDS",
        "-h, --help", "-V, --version", "man korvent-reorg"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  ASSERT_EQ(usage.back(), '\n');
  std::istringstream lines(usage);
  // getline drops the line end, so the size below counts the text of the line alone.
  for (std::string line; std::getline(lines, line);) {
    // At most 79, which leaves the last column free. The size is in bytes, so a character outside
    // ASCII would count more than once.
    EXPECT_LT(line.size(), 80U) << line;
  }
}

// Every form of --printer stands in the help's table, each at the start of a line, with how a
// file named like a word of the table is written.
TEST(CommandLine, HelpShowsEveryPrinterFormInOneTable) {
  const std::string usage = usage_text("korvent-reorg");
  // The leading line end and two blanks tie each form to the start of a table row, and the two
  // blanks after it require the whole entry. A mention of FILE or none in running text therefore
  // does not count.
  for (const char* form :
       {"\n  /dev/lp0, /dev/usb/lp0  ", "\n  FILE  ", "\n  none  ", "\n  spool, spool:QUEUE  ",
        "\n  spool-raw[:QUEUE]  ", "\n  spool-text[:QUEUE]  "}) {
    EXPECT_NE(usage.find(form), std::string::npos) << form << "\n" << usage;
  }
  EXPECT_NE(usage.find("./none and ./spool are files"), std::string::npos) << usage;
}

TEST(CommandLine, HelpGivesEveryExitStatus) {
  const std::string usage = usage_text("korvent-reorg");
  // The last two parts belong together: SIGTERM is signal 15, and 128 + 15 = 143.
  for (const char* status : {"0 when ended", "1 when refused", "2 for a bad command line",
                             "128 + N when stopped by", "143 for SIGTERM"}) {
    EXPECT_NE(usage.find(status), std::string::npos) << status << "\n" << usage;
  }
}

TEST(CommandLine, VersionNamesTheVersionTheCopyrightAndTheLicence) {
  const std::string version = version_text();
  // The line end right after the version makes this the whole first line, so a suffix behind the
  // number would fail.
  EXPECT_TRUE(version.starts_with(std::string("korvent-reorg ") + KORVENT_VERSION + "\n"))
      << version;
  // Line ends on both sides require the notice to be a line of its own; a change to its wording
  // has to be made here too.
  EXPECT_NE(version.find("\nCopyright (c) 2026 the korvent-reorg authors\n"), std::string::npos);
  EXPECT_NE(version.find("License MIT"), std::string::npos);
}

// enter_directory changes the process's folder; each case puts the old one back.
class EnterDirectory : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT or a skip as well, and before the members are destroyed, so the
  // process has left the temporary folder by the time folder_ goes away.
  void TearDown() override { std::filesystem::current_path(start_); }
  // Read while the fixture is built, before the test body can change folders. GoogleTest builds a
  // new fixture for each test, so each one records its own starting point.
  const std::filesystem::path start_ = std::filesystem::current_path();
  testing_support::TempFolder folder_;
};

TEST_F(EnterDirectory, EntersAFolderAndRefusesWhatCannotBeEntered) {
  std::filesystem::create_directory(folder_ / "term");
  // The stream is a temporary, so the file is written and closed by the end of this statement.
  std::ofstream(folder_ / "a-file") << "x";
  struct Case {
    std::string directory;
    std::string complaint_part;  // empty: entered
  };
  // The last row goes through a regular file as if it were a folder, which the system reports as
  // "Not a directory" and not as a missing name.
  const Case cases[] = {
      {(folder_ / "term").string(), ""},
      {(folder_ / "missing").string(), "No such file or directory"},
      {(folder_ / "a-file").string(), "Not a directory"},
      {(folder_ / "a-file" / "below").string(), "Not a directory"},
  };
  for (const Case& c : cases) {
    // The first row really enters its folder; without this step the next one would start there and
    // the check that a refusal leaves the folder unchanged would fail.
    std::filesystem::current_path(start_);
    const std::optional<std::string> complaint = enter_directory(c.directory);
    if (c.complaint_part.empty()) {
      // The text after << is evaluated only when the check fails, and then the complaint has a
      // value, so the dereference is valid.
      EXPECT_FALSE(complaint) << c.directory << ": " << *complaint;
      // The current folder is reported with symbolic links resolved, so the expected path must be
      // resolved too; a temporary folder reached through a link would differ otherwise.
      EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(c.directory));
      continue;
    }
    // ASSERT, because the next line dereferences the complaint; a missing one ends the test along
    // with its remaining rows.
    ASSERT_TRUE(complaint) << c.directory;
    EXPECT_EQ(*complaint, "cannot work in '" + c.directory + "': " + c.complaint_part);
    EXPECT_EQ(std::filesystem::current_path(), start_) << c.directory;
  }
}

TEST_F(EnterDirectory, RefusesAFolderWithoutSearchPermission) {
  // Permission bits do not stop the superuser, so the folder below would be entered and the
  // expected refusal would not come.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "the superuser enters every folder";
  }
  std::filesystem::create_directory(folder_ / "locked");
  // Replaces the whole mode with read for the owner. Reading allows listing the names, but
  // entering a folder needs the execute bit, which is now gone. The folder stays empty, so it can
  // still be removed through its parent.
  std::filesystem::permissions(folder_ / "locked", std::filesystem::perms::owner_read);
  const std::optional<std::string> complaint = enter_directory((folder_ / "locked").string());
  ASSERT_TRUE(complaint);
  EXPECT_NE(complaint->find("Permission denied"), std::string::npos) << *complaint;
}

}  // namespace
}  // namespace platform
