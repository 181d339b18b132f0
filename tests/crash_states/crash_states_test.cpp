// Power cuts at every moment of the real program's own disk calls. The program runs with the
// call recorder loaded: a move, a sort, a sort whose disk gives out, a move in a folder that lets
// no name be removed, starts that find a write-back's leftovers, and a move killed and started
// again. From each record, every folder a POSIX file system may hold after a power cut after each
// call (the unsynced writes and folder changes kept or lost in any combination, drawn where there
// are too many) is laid down, and the program started on it. The start must reach the menu with
// the directory as it was before the run or as a whole write-back leaves it, byte for byte, and
// nothing else in the folder: no file that a later start would play back. Once the run has
// ended, a power cut may lose nothing at all. Beside them, a sort action asked to stop by
// another process at moments of its write-back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "call_log.h"
#include "crash_model.h"
#include "directory_file.h"
#include "menu_screen.h"
#include "pty_session.h"
#include "support/temp_folder.h"

namespace crash_states {
namespace {

namespace fs = std::filesystem;
using e2e::PtyOptions;
using e2e::PtySession;
using testing_support::TempFolder;

constexpr const char* kDirectory = "KORVENT.DIR";
// Failures told in full; the rest are counted.
constexpr int kFailuresTold = 3;

// The regular files of a folder; anything else is named with what it is.
Folder read_folder(const fs::path& folder) {
  Folder files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_regular_file() && !entry.is_symlink()
                      ? testing_support::read_file(entry.path())
                      : std::string("(not a regular file)");
  }
  return files;
}

// The folder every run and every start of one test works in. A power cut keeps the files it
// keeps as the same files, and the program may know its directory by more than its name, so each
// folder is laid down over the one before: a file that stays is written over in place, one that
// goes is removed.
class Place {
 public:
  Place() : path_(fs::canonical(folder_.path())) {}
  const fs::path& path() const { return path_; }

  // The generation the program keeps with the directory, in an extended attribute, is not among
  // what the record follows: every file is laid down without one, as a power cut that lost it
  // would leave it, and as the program found the file before its first write-back.
  void lay_down(const Folder& files) const {
    for (const auto& [name, bytes] : read_folder(path_)) {
      if (files.count(name) == 0) fs::remove(path_ / name);
    }
    for (const auto& [name, bytes] : files) {
      testing_support::write_file(path_ / name, bytes);
      ::removexattr((path_ / name).c_str(), "user.korvent-reorg.generation");
    }
  }

 private:
  TempFolder folder_{"korvent-crash"};
  fs::path path_;
};

std::string key_of(const Folder& files) {
  std::string key;
  for (const auto& [name, bytes] : files) {
    key += name + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
  }
  return key;
}

// The folder in words: each name, its length, and for the directory which of `known` it is.
std::string show(const Folder& files,
                 const std::vector<std::pair<std::string, std::string>>& known) {
  std::ostringstream out;
  if (files.empty()) out << "an empty folder";
  for (const auto& [name, bytes] : files) {
    out << name << " (" << bytes.size() << " bytes";
    if (name == kDirectory) {
      std::string which = "neither the old nor the new directory";
      for (const auto& [label, directory] : known) {
        if (bytes == directory) which = label;
      }
      out << ", " << which;
    }
    out << ") ";
  }
  return out.str();
}

bool shows_menu(const PtySession& session) {
  return session.text(e2e::kPromptRow, 21, 17) == "Enter Selection: ";
}

// ---- The recorded runs ----

struct Recording {
  Folder before;
  std::vector<Call> calls;
  Folder after;
  e2e::ExitStatus ended;
  std::string error_output;
};

using Drive = std::function<void(PtySession&)>;

// What goes wrong in a recorded run besides the power cut.
struct Trouble {
  std::string broken;          // a file whose first write takes half its bytes, the next one fails
  std::size_t kill_after = 0;  // the program is killed after this many calls (0: never)
  bool keep_names = false;     // no name in the folder can be removed
  // The program is sent `signal` after this many calls (0: never), as another process sends it.
  std::size_t signal_after = 0;
  int signal = 0;
};

// Runs the program on a folder holding `before`, with `arguments`, driven by `drive`, with its
// calls recorded.
Recording record(const Place& place, const Folder& before, const Drive& drive,
                 const Trouble& trouble = {}, const std::vector<std::string>& arguments = {}) {
  TempFolder log_folder("korvent-calls");
  const fs::path& where = place.path();
  place.lay_down(before);
  PtyOptions options;
  options.directory = where;
  options.arguments = arguments;
  std::string sanitizer_options = "verify_asan_link_order=0";
  if (const char* given = std::getenv("ASAN_OPTIONS")) {
    sanitizer_options = std::string(given) + ":" + sanitizer_options;
  }
  options.environment = {
      "LD_PRELOAD=" KORVENT_CALL_RECORDER,
      "KORVENT_CALLS_FOLDER=" + where.string(),
      "KORVENT_CALLS_LOG=" + (log_folder.path() / "calls").string(),
      "ASAN_OPTIONS=" + sanitizer_options,
  };
  if (!trouble.broken.empty()) {
    options.environment.push_back("KORVENT_CALLS_BREAK=" + trouble.broken);
  }
  if (trouble.keep_names) options.environment.emplace_back("KORVENT_CALLS_KEEP_NAMES=1");
  if (trouble.kill_after != 0) {
    options.environment.push_back("KORVENT_CALLS_KILL_AFTER=" + std::to_string(trouble.kill_after));
  }
  if (trouble.signal_after != 0) {
    options.environment.push_back(
        "KORVENT_CALLS_SIGNAL_AFTER=" + std::to_string(trouble.signal_after) + "," +
        std::to_string(trouble.signal));
  }
  Recording recording;
  recording.before = before;
  {
    PtySession session(options);
    drive(session);
    recording.ended = session.wait_exit().value_or(e2e::ExitStatus{});
    recording.error_output = session.error_output();
  }
  recording.calls = read_call_log(testing_support::read_file(log_folder.path() / "calls"));
  recording.after = read_folder(where);
  return recording;
}

void answer(PtySession& session, int row, std::string_view question, std::string_view keys) {
  ASSERT_TRUE(session.wait_for_text(row, 1, question)) << session.screen_dump();
  session.send(keys);
}

// Entries 1 and 2 change places, and the write-back begins.
void start_move(PtySession& session) {
  ASSERT_TRUE(e2e::wait_for_selection_prompt(session));
  session.send("1\r");
  ASSERT_NO_FATAL_FAILURE(answer(session, 16, "Enter number (1-60) of entry to be moved", "1\r"));
  ASSERT_NO_FATAL_FAILURE(answer(session, 17, "Enter number (1-60) of entry to be swapped", "2\r"));
  session.send("\r");  // no more exchanges: the write-back
}

// The same, then the program ends.
void move_two_entries(PtySession& session) {
  ASSERT_NO_FATAL_FAILURE(start_move(session));
  ASSERT_TRUE(session.wait_for([&] {
    return session.screen_dump().find("Enter Selection:") != std::string::npos;
  })) << session.screen_dump();
  session.send("0\r");
}

void start_sort(PtySession& session) {
  ASSERT_TRUE(e2e::wait_for_selection_prompt(session));
  session.send("3\r");
  ASSERT_NO_FATAL_FAILURE(
      answer(session, 17, "Are you sure you want to sort KORVENT.DIR (Y/N)? ", "y\r"));
}

void sort_entries(PtySession& session) {
  ASSERT_NO_FATAL_FAILURE(start_sort(session));
  ASSERT_TRUE(e2e::wait_for_selection_prompt(session));
  session.send("0\r");
}

void start_and_quit(PtySession& session) {
  ASSERT_TRUE(e2e::wait_for_selection_prompt(session))
      << session.screen_dump() << session.error_output();
  session.send("0\r");
}

// ---- The start after a power cut ----

struct Start {
  bool reached_menu = false;
  bool ended_cleanly = false;
  std::string error_output;
  Folder after;
};

Start start_on(const Place& place, const Folder& files) {
  place.lay_down(files);
  PtyOptions options;
  options.directory = place.path();
  Start start;
  {
    PtySession session(options);
    session.wait_for([&] { return shows_menu(session) || e2e::has_ended(session.pid()); });
    start.reached_menu = shows_menu(session);
    if (start.reached_menu) session.send("0\r");
    const std::optional<e2e::ExitStatus> ended = session.wait_exit();
    start.ended_cleanly = ended && ended->exited && ended->code == 0;
    start.error_output = session.error_output();
  }
  start.after = read_folder(place.path());
  return start;
}

// ---- The check ----

// Every folder a power cut during `recording` may leave is started on; the directory must then
// be one of `acceptable` (named for messages), with nothing else beside it. After the last
// call the folder must be the one the run left, whatever a power cut loses.
void expect_every_power_cut_recovers(
    const Place& place, const Recording& recording,
    const std::vector<std::pair<std::string, std::string>>& acceptable) {
  const CrashModel model(recording.before, recording.calls);
  // A call the recorder missed would make every state below a guess.
  ASSERT_EQ(key_of(model.after_all()), key_of(recording.after))
      << "the record does not account for the folder the run left: it holds "
      << show(recording.after, acceptable) << "; the record makes "
      << show(model.after_all(), acceptable);

  std::set<std::string> started;
  std::size_t states = 0;
  int failures = 0;
  int lost_at_end = 0;
  std::ostringstream told;
  const auto tell = [&](std::size_t point, const std::vector<bool>& kept, const std::string& what) {
    if (++failures > kFailuresTold) return;
    told << "\n* a power cut after call " << point << " of " << model.calls() << " losing:";
    bool any = false;
    for (const std::size_t c : model.unsynced(point)) {
      if (kept[c]) continue;
      told << "\n    " << describe(model, model.changes()[c]);
      any = true;
    }
    if (!any) told << " nothing";
    told << "\n  " << what;
  };
  for (std::size_t point = 0; point <= model.calls(); ++point) {
    for (const std::vector<bool>& kept : choices_at(model, point)) {
      ++states;
      const Folder state = model.after_power_cut(point, kept);
      if (point == model.calls() && key_of(state) != key_of(recording.after)) {
        ++lost_at_end;
        tell(point, kept, "after the run ended, the folder holds " + show(state, acceptable));
        continue;
      }
      if (!started.insert(key_of(state)).second) continue;
      const Start start = start_on(place, state);
      const auto directory = start.after.find(kDirectory);
      const bool sound = start.reached_menu && start.ended_cleanly && start.after.size() == 1 &&
                         directory != start.after.end() &&
                         std::any_of(acceptable.begin(), acceptable.end(), [&](const auto& known) {
                           return known.second == directory->second;
                         });
      if (!sound) {
        tell(point, kept,
             "the folder " + show(state, acceptable) + "\n  after a start " +
                 (start.reached_menu ? "that reached the menu" : "that did not reach the menu") +
                 (start.error_output.empty() ? "" : " (\"" + start.error_output + "\")") +
                 " holds " + show(start.after, acceptable));
      }
    }
  }
  std::cout << "[ crash    ] " << model.calls() << " calls, " << model.changes().size()
            << " changes, " << states << " power cuts, " << started.size()
            << " different folders started on\n";
  EXPECT_EQ(failures, 0) << failures << " power cuts end badly (" << lost_at_end
                         << " of them after the run ended); the first ones:" << told.str();
}

// ---- The directories ----

std::vector<std::string> names_in_order() {
  std::vector<std::string> names;
  names.reserve(60);
  for (int i = 1; i <= 60; ++i)
    names.push_back("Name " + std::string(i < 10 ? "0" : "") + std::to_string(i));
  return names;
}

// Sixty entries in order, the last record cut short: the write-back makes the file longer, and
// putting it back cuts it again.
std::string short_directory() {
  std::string bytes = e2e::initialised_directory(names_in_order());
  bytes.resize(bytes.size() - 40);
  return bytes;
}

// Sixty entries in reverse order, and a tail after the last record that no write-back touches:
// the sort changes every record, and the blocks it may lose are too many to try every
// combination of.
std::string unsorted_directory() {
  std::vector<std::string> names = names_in_order();
  std::reverse(names.begin(), names.end());
  std::string bytes = e2e::initialised_directory(names);
  bytes += std::string(77, 'T');
  return bytes;
}

const std::string& directory_of(const Folder& folder) {
  static const std::string none;
  const auto found = folder.find(kDirectory);
  return found == folder.end() ? none : found->second;
}

Recording record_move(const Place& place) {
  Recording recording = record(place, {{kDirectory, short_directory()}}, move_two_entries);
  EXPECT_TRUE(recording.ended.exited && recording.ended.code == 0) << recording.error_output;
  EXPECT_TRUE(directory_of(recording.after) != short_directory()) << "the move changed nothing";
  return recording;
}

Recording record_sort(const Place& place) {
  Recording recording = record(place, {{kDirectory, unsorted_directory()}}, sort_entries);
  EXPECT_TRUE(recording.ended.exited && recording.ended.code == 0) << recording.error_output;
  EXPECT_TRUE(directory_of(recording.after) != unsorted_directory()) << "the sort changed nothing";
  return recording;
}

// The first call that puts the file first named `name` on the disk.
std::size_t first_sync_of(const std::vector<Call>& calls, const std::string& name) {
  std::map<int, std::string> names;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    if (call.kind == Call::Kind::Open) names[call.fd] = call.name;
    if ((call.kind == Call::Kind::Fsync || call.kind == Call::Kind::Fdatasync) &&
        names[call.fd] == name) {
      return i;
    }
  }
  return calls.size();
}

TEST(CrashStates, MoveOfTwoEntries) {
  const Place place;
  const Recording move = record_move(place);
  ASSERT_FALSE(HasFailure());
  expect_every_power_cut_recovers(
      place, move,
      {{"the old directory", short_directory()}, {"the new directory", directory_of(move.after)}});
}

TEST(CrashStates, SortOfADirectoryInReverseOrder) {
  const Place place;
  const Recording sort = record_sort(place);
  ASSERT_FALSE(HasFailure());
  expect_every_power_cut_recovers(place, sort,
                                  {{"the old directory", unsorted_directory()},
                                   {"the new directory", directory_of(sort.after)}});
}

// The disk gives out within the first record the sort writes: a part of it reaches the file, and
// the write that carries on fails. The program puts back what it had changed and ends with the
// failure; a power cut before that may find the directory as it was or sorted, never a mix.
TEST(CrashStates, SortWhoseDiskGivesOutInItsFirstRecord) {
  const Place place;
  const Recording whole = record_sort(place);
  ASSERT_FALSE(HasFailure());
  const std::vector<std::pair<std::string, std::string>> acceptable = {
      {"the old directory", unsorted_directory()},
      {"the new directory", directory_of(whole.after)}};
  const Recording sort = record(place, whole.before, start_sort, {kDirectory});
  EXPECT_TRUE(sort.ended.exited && sort.ended.code == 1) << sort.error_output;
  EXPECT_TRUE(directory_of(sort.after) == unsorted_directory())
      << "the failing sort leaves " << show(sort.after, acceptable);
  ASSERT_FALSE(HasFailure());
  expect_every_power_cut_recovers(place, sort, acceptable);
}

// The folder lets the move write its files but remove none: whatever it leaves beside the
// directory must be such that no start after a power cut plays it back wrongly.
TEST(CrashStates, MoveInAFolderThatKeepsEveryName) {
  const Place place;
  const Recording whole = record_move(place);
  ASSERT_FALSE(HasFailure());
  const Recording move = record(place, whole.before, move_two_entries,
                                {.broken = {}, .kill_after = 0, .keep_names = true});
  ASSERT_FALSE(HasFailure());
  expect_every_power_cut_recovers(
      place, move,
      {{"the old directory", short_directory()}, {"the new directory", directory_of(whole.after)}});
}

// A start finds what a power cut left just before the move's directory was put on the disk:
// everything the move made, but the first record it changed lost, so the directory is neither
// the old one nor the new one. The start must make it one of them.
TEST(CrashStates, StartAfterAWriteBackCutShort) {
  const Place place;
  const Recording move = record_move(place);
  ASSERT_FALSE(HasFailure());
  const CrashModel model(move.before, move.calls);
  const std::size_t point = first_sync_of(move.calls, kDirectory);
  ASSERT_LT(point, move.calls.size()) << "the move never puts the directory on the disk";
  std::vector<bool> kept(model.changes().size(), true);
  for (std::size_t c = 0; c < model.changes().size(); ++c) {
    const Change& change = model.changes()[c];
    if (change.call < point && change.kind == Change::Kind::Write && !model.inert(c) &&
        model.first_name(change.file) == kDirectory) {
      kept[c] = false;
      break;
    }
  }
  const Folder left = model.after_power_cut(point, kept);
  const std::vector<std::pair<std::string, std::string>> acceptable = {
      {"the old directory", short_directory()}, {"the new directory", directory_of(move.after)}};
  ASSERT_GT(left.size(), 1U) << "nothing beside the directory could put it right";
  ASSERT_TRUE(directory_of(left) != short_directory() &&
              directory_of(left) != directory_of(move.after))
      << "the move wrote no two changed records before its sync: " << show(left, acceptable);

  const Recording start = record(place, left, start_and_quit);
  EXPECT_TRUE(start.ended.exited && start.ended.code == 0) << start.error_output;
  EXPECT_TRUE(
      std::any_of(acceptable.begin(), acceptable.end(),
                  [&](const auto& known) { return known.second == directory_of(start.after); }))
      << "the start leaves " << show(start.after, acceptable);
  ASSERT_FALSE(HasFailure());
  expect_every_power_cut_recovers(place, start, acceptable);
}

// A start finds a file the sort had begun beside the directory and cut short by a power cut
// before it was put on the disk: the last block of it lost, the directory untouched.
TEST(CrashStates, StartAfterAPowerCutWhileTheSortPreparedItsWriteBack) {
  const Place place;
  const Recording sort = record_sort(place);
  ASSERT_FALSE(HasFailure());
  const CrashModel model(sort.before, sort.calls);
  // The first file the sort makes, and the last block written to it before it is synced.
  std::string made;
  for (const Change& change : model.changes()) {
    if (change.kind == Change::Kind::Link) {
      made = change.name;
      break;
    }
  }
  ASSERT_FALSE(made.empty()) << "the sort makes no file beside the directory";
  const std::size_t point = first_sync_of(sort.calls, made);
  ASSERT_LT(point, sort.calls.size());
  std::vector<bool> kept(model.changes().size(), true);
  for (std::size_t c = model.changes().size(); c-- > 0;) {
    const Change& change = model.changes()[c];
    if (change.call < point && change.kind == Change::Kind::Write &&
        model.first_name(change.file) == made) {
      kept[c] = false;
      break;
    }
  }
  const Folder left = model.after_power_cut(point, kept);
  ASSERT_TRUE(directory_of(left) == unsorted_directory())
      << "the sort wrote in place before its journal was on the disk";
  ASSERT_TRUE(left.count(made) == 1);

  const Recording start = record(place, left, start_and_quit);
  EXPECT_TRUE(start.ended.exited && start.ended.code == 0) << start.error_output;
  ASSERT_FALSE(HasFailure());
  expect_every_power_cut_recovers(place, start, {{"the old directory", unsorted_directory()}});
}

// A kill leaves what a program wrote with the file system, synced or not: the record of the
// killed run, every descriptor it held closed, and then the record of the start that follows.
std::vector<Call> killed_then(const std::vector<Call>& killed, const std::vector<Call>& after) {
  std::vector<Call> calls = killed;
  std::set<int> open;
  for (const Call& call : killed) {
    if (call.kind == Call::Kind::Open) open.insert(call.fd);
    if (call.kind == Call::Kind::Dup) open.insert(call.other_fd);
    if (call.kind == Call::Kind::Close) open.erase(call.fd);
  }
  for (const int fd : open) {
    Call close;
    close.kind = Call::Kind::Close;
    close.fd = fd;
    calls.push_back(close);
  }
  calls.insert(calls.end(), after.begin(), after.end());
  return calls;
}

// Where the move is killed, found in the record of a whole move.
struct KillCase {
  const char* name;
  std::size_t (*point)(const CrashModel& model, const std::vector<Call>& calls);
};

// Right after the first record that the move changes.
std::size_t after_the_first_changed_record(const CrashModel& model, const std::vector<Call>&) {
  for (std::size_t c = 0; c < model.changes().size(); ++c) {
    const Change& change = model.changes()[c];
    if (change.kind == Change::Kind::Write && !model.inert(c) &&
        model.first_name(change.file) == kDirectory) {
      return change.call + 1;
    }
  }
  return 0;
}

// Every record written, none of them synced yet.
std::size_t before_the_directory_is_synced(const CrashModel&, const std::vector<Call>& calls) {
  const std::size_t sync = first_sync_of(calls, kDirectory);
  return sync < calls.size() ? sync : 0;
}

// What the move makes beside the directory written, not yet synced.
std::size_t before_its_first_new_file_is_synced(const CrashModel& model,
                                                const std::vector<Call>& calls) {
  for (const Change& change : model.changes()) {
    if (change.kind != Change::Kind::Link) continue;
    const std::size_t sync = first_sync_of(calls, change.name);
    return sync < calls.size() ? sync : 0;
  }
  return 0;
}

const KillCase kKillCases[] = {
    {"BeforeItsFirstNewFileIsSynced", before_its_first_new_file_is_synced},
    {"AfterTheFirstChangedRecord", after_the_first_changed_record},
    {"BeforeTheDirectoryIsSynced", before_the_directory_is_synced},
};

void PrintTo(const KillCase& c, std::ostream* out) {
  *out << c.name;
}

class MoveKilled : public testing::TestWithParam<KillCase> {};

// The move is killed; a start finds its files as the kill left them, most of it not on the disk
// yet, and the power cut may come at any moment of the two runs.
TEST_P(MoveKilled, ThenStartedAndCutOffAnywhere) {
  const Place place;
  const Recording whole = record_move(place);
  ASSERT_FALSE(HasFailure());
  const std::size_t point = GetParam().point(CrashModel(whole.before, whole.calls), whole.calls);
  ASSERT_GT(point, 0U) << "no such moment in the move";
  const std::vector<std::pair<std::string, std::string>> acceptable = {
      {"the old directory", short_directory()}, {"the new directory", directory_of(whole.after)}};

  const Recording killed =
      record(place, whole.before, start_move, {.broken = {}, .kill_after = point});
  ASSERT_FALSE(killed.ended.exited) << "the move was not killed";
  ASSERT_EQ(killed.ended.signal, SIGKILL);
  ASSERT_EQ(killed.calls.size(), point);

  const Recording start = record(place, killed.after, start_and_quit);
  EXPECT_TRUE(start.ended.exited && start.ended.code == 0) << start.error_output;
  EXPECT_TRUE(
      std::any_of(acceptable.begin(), acceptable.end(),
                  [&](const auto& known) { return known.second == directory_of(start.after); }))
      << "the start leaves " << show(start.after, acceptable);
  ASSERT_FALSE(HasFailure());

  Recording both = start;
  both.before = whole.before;
  both.calls = killed_then(killed.calls, start.calls);
  expect_every_power_cut_recovers(place, both, acceptable);
}

INSTANTIATE_TEST_SUITE_P(Moments, MoveKilled, testing::ValuesIn(kKillCases),
                         [](const testing::TestParamInfo<KillCase>& param) {
                           return std::string(param.param.name);
                         });

class SortActionAskedToStop : public testing::TestWithParam<KillCase> {};

// Another process asks the sort action to stop (SIGTERM) in the middle of its write-back: the
// write-back finishes, so the directory is the sorted one with nothing beside it, and the action
// ends as that signal is told to a script, 128 + 15, with nothing on standard error.
TEST_P(SortActionAskedToStop, FinishesItsWriteBackAndEndsWithTheSignalsStatus) {
  const Place place;
  const Drive no_keys = [](PtySession&) {};
  const std::vector<std::string> sort = {"--sort"};
  const Recording whole = record(place, {{kDirectory, unsorted_directory()}}, no_keys, {}, sort);
  ASSERT_TRUE(whole.ended.exited && whole.ended.code == 0) << whole.error_output;
  ASSERT_TRUE(directory_of(whole.after) != unsorted_directory()) << "the sort changed nothing";
  const std::size_t point = GetParam().point(CrashModel(whole.before, whole.calls), whole.calls);
  ASSERT_GT(point, 0U) << "no such moment in the sort";
  const std::vector<std::pair<std::string, std::string>> known = {
      {"the old directory", unsorted_directory()},
      {"the new directory", directory_of(whole.after)}};

  const Recording stopped = record(place, whole.before, no_keys,
                                   {.broken = {},
                                    .kill_after = 0,
                                    .keep_names = false,
                                    .signal_after = point,
                                    .signal = SIGTERM},
                                   sort);
  EXPECT_TRUE(stopped.ended.exited) << "killed by signal " << stopped.ended.signal;
  EXPECT_EQ(stopped.ended.code, 128 + SIGTERM);
  EXPECT_EQ(stopped.error_output, "");
  EXPECT_EQ(key_of(stopped.after), key_of(whole.after))
      << "the stopped sort leaves " << show(stopped.after, known);
}

INSTANTIATE_TEST_SUITE_P(Moments, SortActionAskedToStop, testing::ValuesIn(kKillCases),
                         [](const testing::TestParamInfo<KillCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace crash_states
