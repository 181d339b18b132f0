// The real program under abuse: long runs of random keys at every prompt, ended by the Break,
// must leave status 0, the terminal as it was and every entry of the directory in the file; and
// directory files of odd lengths (short, cut off, long) are written back whole. Names that are
// no directory (a folder, a FIFO, a symlink loop, an empty file) are in the table of endings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "menu_screen.h"
#include "pty_session.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;

constexpr std::size_t kRecordSize = 128;
constexpr std::size_t kImageSize = 104;
constexpr std::size_t kDirectorySize = 64 * kRecordSize;
constexpr std::size_t kEntries = 60;

// A folder of its own for one test, removed at the end.
class Workspace : public testing_support::TempFolder {
 public:
  Workspace() : TempFolder("korvent-robust") {}
  fs::path directory_file() const { return path() / "KORVENT.DIR"; }
};

// The sample directory of the tool that the build makes.
::testing::AssertionResult make_sample_directory(const fs::path& path) {
  const char* tool = std::getenv("KORVENT_SAMPLE_TOOL");
  if (tool == nullptr) return ::testing::AssertionFailure() << "KORVENT_SAMPLE_TOOL is not set";
  const std::string command = std::string("'") + tool + "' '" + path.string() + "'";
  if (std::system(command.c_str()) != 0 || fs::file_size(path) != kDirectorySize) {
    return ::testing::AssertionFailure() << "the sample tool made no directory at " << path;
  }
  return ::testing::AssertionSuccess();
}

bool is_blank_entry(std::string_view image) {
  return image.substr(0, 5) == "-----";
}

// The images of the entries that are not blank entries, in order, as the program reads them
// (zero bytes where the file ends).
std::vector<std::string> entries_kept(std::string file) {
  file.resize(std::max(file.size(), kDirectorySize), '\0');
  std::vector<std::string> kept;
  for (std::size_t n = 0; n < kEntries; ++n) {
    std::string image = file.substr((n + 4) * kRecordSize, kImageSize);
    if (!is_blank_entry(image)) kept.push_back(std::move(image));
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

PtyOptions options_in(const Workspace& workspace) {
  PtyOptions options;
  options.directory = workspace.path();
  // A listing chosen at random goes to a file, never to a real printer.
  options.arguments = {"--printer=" + (workspace.path() / "printout.txt").string()};
  return options;
}

// ---------------------------------------------------------------------------------------------
// Random keys

// What the program is asking for, read from the row the typing cursor stands on.
enum class Prompt { Menu, SortQuestion, FirstNumber, SecondNumber, Other };

Prompt prompt_at_cursor(const PtySession& session) {
  const std::string row = session.row(session.cursor().row);
  if (row.find("Enter Selection:") != std::string::npos) return Prompt::Menu;
  if (row.find("(Y/N)") != std::string::npos) return Prompt::SortQuestion;
  if (row.find("of entry to be moved") != std::string::npos) return Prompt::FirstNumber;
  if (row.find("swapped with entry") != std::string::npos || row.rfind("? ", 0) == 0) {
    return Prompt::SecondNumber;
  }
  return Prompt::Other;
}

// Bytes typed that the program has not read yet: the input queue of its terminal, seen through
// its own standard input. -1 when it cannot be told.
int unread_input(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/fd/0";
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int pending = 0;
  if (::ioctl(fd, FIONREAD, &pending) != 0) pending = -1;
  ::close(fd);
  return pending;
}

// Whether the process sleeps (in its key wait) rather than runs.
bool sleeping(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && stat.size() > name_end + 2 && stat[name_end + 2] == 'S';
}

// Waits until the program waits for a key with every typed byte read: the typing cursor shows,
// the program sleeps with nothing left in its input, and the screen has stayed the same for a
// while. Only then does the screen tell which prompt is up, however busy the machine is.
// False when it does not get there (or has ended).
bool settle(PtySession& session) {
  using Clock = std::chrono::steady_clock;
  std::string last;
  Clock::time_point changed = Clock::now();
  return session.wait_for([&] {
    const Cursor cursor = session.cursor();
    std::string now = session.screen_dump() + std::to_string(cursor.row) + ":" +
                      std::to_string(cursor.column) + (cursor.visible ? "v" : "h");
    if (now != last || unread_input(session.pid()) != 0 || !sleeping(session.pid())) {
      last = std::move(now);
      changed = Clock::now();
      return false;
    }
    return cursor.visible && Clock::now() - changed >= 60ms;
  });
}

// Every key a user can press at a prompt but Enter and Ctrl+C: characters, the editing keys and
// their control codes, the refused keys (Home, arrows, function keys, Ctrl combinations, Alt
// with a letter). A lone Esc is sent apart, after a pause, so it is not read as an Alt key.
const std::vector<std::string>& random_keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> all = {
        std::string(keys::kBackspace),
        "\x08",
        std::string(keys::kDelete),
        std::string(keys::kLeft),
        std::string(keys::kRight),
        std::string(keys::kEnd),
        std::string(keys::kCtrlEnd),
        std::string(keys::kInsert),
        "\t",
        std::string(keys::kHome),
        std::string(keys::kUp),
        std::string(keys::kDown),
        std::string(keys::kPageUp),
        "\x1b[6~",
        std::string(keys::kCtrlLeft),
        "\x1b[1;5C",
        std::string(keys::kCtrlHome),
        "\x1bOP",
        "\x1bOQ",
        "\x1bOR",
        "\x1bOS",
        "\x1b[15~",
        "\x1b[17~",
        "\x1b[18~",
        "\x1b[19~",
        "\x1b[20~",
        "\x1b[21~",
        "\x05",
        "\x0e",
        "\x12",
        "\x1d",
        "\x1c",
        "\x02",
        "\x06",
        "\x0a",
        "\x0b",
        "\x0c",
        "\033a",
        "\033x",
        "\033Q",
        "\"",
        ",",
        " ",
        ".",
        "-",
        "+",
        "&",
        "%",
    };
    for (char c = '0'; c <= '9'; ++c) {
      all.emplace_back(1, c);
      all.emplace_back(1, c);  // digits twice as often: numbers are what most prompts take
    }
    for (char c : std::string_view("aeyYnNHhEdDoOzq")) all.emplace_back(1, c);
    return all;
  }();
  return keys;
}

class RandomTyping {
 public:
  RandomTyping(PtySession& session, unsigned seed) : session_(session), random_(seed) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  void burst() {
    const int length = 1 + below(12);
    for (int i = 0; i < length; ++i) {
      if (below(25) == 0) {
        escape();
        continue;
      }
      const auto& keys = random_keys();
      session_.send(keys[static_cast<std::size_t>(below(static_cast<int>(keys.size())))]);
    }
  }

  // A lone Esc: erases what is typed, when the program reads it apart from the next key, which
  // a pause longer than its wait for the rest of an escape sequence makes likely. Read together
  // they are an Alt key or an unknown sequence, which is just another key to be refused.
  void escape() {
    session_.wait_for([] { return false; }, 120ms);
    session_.send(keys::kEscape);
    session_.wait_for([] { return false; }, 120ms);
  }

  // Erases the typed answer with single-byte keys, so that nothing depends on timing: Ctrl+]
  // (cursor left) past the start of any answer a burst can type, then Ctrl+E (erase to the end).
  void erase() { session_.send(std::string(130, '\x1d') + "\x05"); }

  // Random keys, then an answer that keeps the session going: the menu always gets an
  // operation (or a number without meaning), never the end.
  void answer(Prompt prompt) {
    burst();
    switch (prompt) {
      case Prompt::Menu: {
        static constexpr std::string_view kChoices[] = {"1", "1", "1", "3", "3", "2", "7", "-1"};
        erase();
        session_.send(kChoices[below(8)]);
        break;
      }
      case Prompt::SortQuestion:
        if (below(3) == 0) {
          erase();
          session_.send("y");
        }
        break;
      case Prompt::FirstNumber:
      case Prompt::SecondNumber:
        if (below(3) == 0) {
          erase();
          if (prompt == Prompt::SecondNumber || below(4) != 0) {
            session_.send(std::to_string(1 + below(60)));
          }  // else an empty first answer: the move writes back
        }
        break;
      case Prompt::Other:
        break;
    }
    session_.send(keys::kEnter);
  }

 private:
  PtySession& session_;
  std::mt19937 random_;
};

class RandomKeys : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomKeys, LongRunEndedByTheBreakKeepsEveryEntryAndRestoresTheTerminal) {
  Workspace workspace;
  ASSERT_TRUE(make_sample_directory(workspace.directory_file()));
  const std::string original = read_file(workspace.directory_file());

  PtySession session(options_in(workspace));
  ASSERT_TRUE(wait_for_selection_prompt(session));
  RandomTyping typing(session, GetParam());
  int operations = 0;
  for (int round = 0; round < 120; ++round) {
    ASSERT_TRUE(settle(session)) << "round " << round << ": no key wait\n" << session.screen_dump();
    ASSERT_FALSE(session.wait_exit(0ms).has_value())
        << "round " << round << ": the program ended by itself\n"
        << session.screen_dump();
    const Prompt prompt = prompt_at_cursor(session);
    if (prompt == Prompt::Menu) ++operations;
    typing.answer(prompt);
  }
  ASSERT_TRUE(settle(session)) << session.screen_dump();
  session.kill(SIGINT);
  ASSERT_TRUE(ended_with(session, 128 + SIGINT, ""));
  EXPECT_NE(session.screen_dump().find("*Break*"), std::string::npos) << session.screen_dump();
  EXPECT_GT(operations, 3) << "the run hardly left the menu";

  const std::string file = read_file(workspace.directory_file());
  EXPECT_EQ(file.size(), kDirectorySize);
  EXPECT_NE(file, original) << "the run never wrote the directory back";
  EXPECT_EQ(entries_kept(file), entries_kept(original)) << "an entry was lost or duplicated";
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomKeys, ::testing::Values(1u, 2u, 3u));

// ---------------------------------------------------------------------------------------------
// Bad directory files

// A header record with the marker, then `entries` entry-like records after the reserved ones.
std::string initialised_directory(std::size_t records) {
  std::string file(records * kRecordSize, '\0');
  file.replace(0, 10, "INITIALIII");
  for (std::size_t r = 4; r < records; ++r) {
    const std::string name = "Entry " + std::to_string(r - 3);
    file.replace(r * kRecordSize, name.size(), name);
    file[r * kRecordSize + 110] = static_cast<char>(r);  // trailing bytes that differ
  }
  return file;
}

struct BadFile {
  const char* name;
  void (*make)(const fs::path& file);
  std::string_view keys;      // from the selection prompt on
  std::string_view expected;  // on the screen when the program has ended
  // What the file must be afterwards; the before-image is given.
  void (*check)(const fs::path& file, const std::string& before);
};

void written_back_whole(const fs::path& file, const std::string& before) {
  const std::string after = read_file(file);
  EXPECT_EQ(after.size(), std::max(before.size(), kDirectorySize));
  EXPECT_EQ(entries_kept(after), entries_kept(before));
  EXPECT_EQ(after.substr(0, kRecordSize), before.substr(0, kRecordSize));
  if (before.size() > kDirectorySize) {
    EXPECT_EQ(after.substr(kDirectorySize), before.substr(kDirectorySize));
  }
}

// The files that end the program through a failure are in the table of endings.
const BadFile kBadFiles[] = {
    {"HeaderOnlyMove", [](const fs::path& f) { write_file(f, initialised_directory(1)); },
     "1\r\r0\r", "", written_back_whole},
    {"CutShortSort",
     [](const fs::path& f) { write_file(f, initialised_directory(20).substr(0, 2500)); },
     "3\ry\r0\r", "", written_back_whole},
    {"LongMove",
     [](const fs::path& f) { write_file(f, initialised_directory(64) + std::string(3000, 'T')); },
     "1\r2\r3\r\r0\r", "", written_back_whole},
    {"LongSort", [](const fs::path& f) { write_file(f, initialised_directory(70)); }, "3\ry\r0\r",
     "", written_back_whole},
};

void PrintTo(const BadFile& bad, std::ostream* out) {
  *out << bad.name;
}

class BadDirectoryFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadDirectoryFile, EndsAsTheRulesSayNeverHangs) {
  const BadFile& bad = GetParam();
  Workspace workspace;
  const fs::path file = workspace.directory_file();
  bad.make(file);
  std::error_code not_regular;  // a symlink loop has no status at all
  const std::string before =
      fs::is_regular_file(file, not_regular) ? read_file(file) : std::string();

  PtySession session(options_in(workspace));
  ASSERT_TRUE(wait_for_selection_prompt(session));
  session.send(bad.keys);
  ASSERT_TRUE(ended_cleanly(session)) << session.screen_dump();
  if (!bad.expected.empty()) {
    EXPECT_NE(session.screen_dump().find(bad.expected), std::string::npos) << session.screen_dump();
  }
  bad.check(file, before);
}

INSTANTIATE_TEST_SUITE_P(Files, BadDirectoryFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace e2e
