// The system calls on the directory file, its journal and their folder, counted from strace's
// log of a session. strace -y names the file behind every descriptor, so a call counts when one
// of its descriptors is the folder or a file in it, or when one of its paths names them. The
// folder as the current directory (AT_FDCWD<folder>) is not a call on it by itself: every
// opening of a library carries it.
//
// An operation's calls are those of a session with it less those of a session without it (the
// start-up and the exit only): no guess at where in the log the operation begins.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "bench/pty_program.h"
#include "bench/run_tool.h"
#include "bench/screens.h"
#include "bench/session_figures.h"

namespace bench {
namespace {

// The least a write-back needs with the journal's protection: the file opened, locked and its
// length read; the entry records loaded in one read; before the write-back the check that the
// file is still the one loaded (its name's and its descriptor's status, the records read
// again); the journal looked for, then written, synced and closed, its folder opened, synced
// and closed; the entry records written in one call and synced; the journal removed and the
// folder synced again (open, sync, close); the file closed.
constexpr double kWriteBackFloorCalls = 20;
// The goal: the journal's protection with the locks as a pager's (three fcntl: the writer's
// intent, the mark that names its process to another instance, and the records with the pending
// byte, taken alone for the write-back), the journal taken out of the way under a private name and
// checked before it is removed, and the generation kept with the file (fgetxattr before, fsetxattr
// after the records are on the disk): at most 36 calls, and the generation's two beside them.
constexpr double kWriteBackGoalCalls = 36 + 2;
// A rollback journal is on the disk before the first record changes (the journal and its
// folder's entry), and gone from it once the records are (the records, then the folder).
constexpr double kWriteBackFloorSyncs = 4;

constexpr std::string_view kSyncCalls[] = {"fsync", "fdatasync", "sync_file_range", "syncfs"};

// Calls whose quoted arguments are paths (and not the bytes of a read or a write).
constexpr std::string_view kPathCalls[] = {"open",       "openat",
                                           "openat2",    "creat",
                                           "stat",       "lstat",
                                           "newfstatat", "fstatat64",
                                           "statx",      "access",
                                           "faccessat",  "faccessat2",
                                           "unlink",     "unlinkat",
                                           "rename",     "renameat",
                                           "renameat2",  "link",
                                           "linkat",     "symlink",
                                           "symlinkat",  "readlink",
                                           "readlinkat", "mkdir",
                                           "mkdirat",    "rmdir",
                                           "chmod",      "fchmodat",
                                           "chown",      "fchownat",
                                           "lchown",     "truncate",
                                           "utimensat",  "utimes",
                                           "mknod",      "mknodat",
                                           "statfs",     "name_to_handle_at"};

using CallCounts = std::map<std::string, int>;

constexpr std::string_view kReadCalls[] = {"read", "pread64", "readv", "preadv", "preadv2"};
constexpr std::string_view kWriteCalls[] = {"write", "pwrite64", "writev", "pwritev", "pwritev2"};

// A session's calls, and the bytes its reads and writes moved ("read", "written").
struct Traced {
  CallCounts calls;
  CallCounts bytes;
};

bool is_one_of(std::string_view call, std::span<const std::string_view> calls) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// What a call gave back, as strace ends its line: " = 7680"; 0 for a failure.
int result_of(std::string_view line) {
  const std::size_t at = line.rfind(" = ");
  if (at == std::string_view::npos) return 0;
  int value = 0;
  for (std::size_t i = at + 3; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    value = value * 10 + (line[i] - '0');
  }
  return value;
}

bool is_path_call(std::string_view call) {
  return std::find(std::begin(kPathCalls), std::end(kPathCalls), call) != std::end(kPathCalls);
}

// Whether `text` at `at` is the folder or a file in it: "<folder>" or "<folder/...".
bool names_folder_at(std::string_view text, std::size_t at, std::string_view folder) {
  if (text.compare(at, folder.size(), folder) != 0) return false;
  const std::size_t after = at + folder.size();
  return after < text.size() && (text[after] == '>' || text[after] == '/');
}

// A descriptor that strace -y shows as the folder or a file in it: digits, then "<folder".
bool has_descriptor_in(std::string_view line, std::string_view folder) {
  for (std::size_t at = line.find('<'); at != std::string_view::npos; at = line.find('<', at + 1)) {
    if (at > 0 && line[at - 1] >= '0' && line[at - 1] <= '9' &&
        names_folder_at(line, at + 1, folder)) {
      return true;
    }
  }
  return false;
}

// A quoted path of a path call that is the folder or in it. A relative one counts when it is
// taken from the current directory, which is the folder: the call has no descriptor to start
// from (its path comes first) or starts from AT_FDCWD.
bool has_path_in(std::string_view arguments, std::string_view folder) {
  const bool from_current = arguments.starts_with("(\"") || arguments.starts_with("(AT_FDCWD");
  for (std::size_t open = arguments.find('"'); open != std::string_view::npos;) {
    const std::size_t close = arguments.find('"', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view path = arguments.substr(open + 1, close - open - 1);
    const bool inside = path.empty()          ? false
                        : path.front() == '/' ? path == folder || names_folder_at(path, 0, folder)
                                              : from_current && !path.starts_with("..");
    if (inside) return true;
    open = arguments.find('"', close + 1);
  }
  return false;
}

Traced count_calls_on_folder(const std::filesystem::path& log, const std::string& folder) {
  Traced traced;
  CallCounts& counts = traced.calls;
  std::ifstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(" resumed>") != std::string::npos) continue;  // counted at its start
    const std::size_t name_start = line.find_first_not_of("0123456789 ");
    const std::size_t name_end = line.find('(', name_start);
    if (name_start == std::string::npos || name_end == std::string::npos) continue;
    const std::string call = line.substr(name_start, name_end - name_start);
    const std::string_view arguments = std::string_view(line).substr(name_end);
    if (has_descriptor_in(arguments, folder) ||
        (is_path_call(call) && has_path_in(arguments, folder))) {
      ++counts[call];
      if (is_one_of(call, kReadCalls)) traced.bytes["read"] += result_of(line);
      if (is_one_of(call, kWriteCalls)) traced.bytes["written"] += result_of(line);
    }
  }
  return traced;
}

// One session under strace: `operation` drives it from the first menu back to the menu; then
// choice 0 ends it.
template <typename Operation>
Traced traced_session(const Programs& programs, const std::string& name, Operation operation) {
  const std::filesystem::path folder = programs.work / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  if (!run_to_end({programs.sample_tool, (folder / "KORVENT.DIR").string()})) {
    throw std::runtime_error("cannot write a sample directory");
  }
  const std::filesystem::path log = programs.work / (name + ".strace");
  {
    PtyProgram program({"strace", "-f", "-y", "-qq", "-o", log.string(), programs.program}, folder);
    if (!program.wait_for(first_menu_shown)) throw std::runtime_error("no menu under strace");
    operation(program);
    if (!program.wait_for(menu_shown)) throw std::runtime_error("no menu after the operation");
    program.send("0\r");
    program.wait_exit();
  }
  if (!programs.dump.empty()) {
    std::filesystem::copy_file(log, programs.dump / log.filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  return count_calls_on_folder(log, std::filesystem::canonical(folder).string());
}

CallCounts less(CallCounts session, const CallCounts& baseline) {
  for (const auto& [call, count] : baseline) session[call] -= count;
  std::erase_if(session, [](const auto& entry) { return entry.second == 0; });
  return session;
}

int total(const CallCounts& counts) {
  int sum = 0;
  for (const auto& entry : counts) sum += entry.second;
  return sum;
}

int syncs(const CallCounts& counts) {
  int sum = 0;
  for (const auto& [call, count] : counts) {
    if (std::find(std::begin(kSyncCalls), std::end(kSyncCalls), call) != std::end(kSyncCalls))
      sum += count;
  }
  return sum;
}

std::string breakdown(const CallCounts& counts) {
  std::ostringstream out;
  for (const auto& [call, count] : counts) {
    out << (out.tellp() > 0 ? " " : "") << call << "=" << count;
  }
  return out.str();
}

Traced less(const Traced& session, const Traced& baseline) {
  return {less(session.calls, baseline.calls), less(session.bytes, baseline.bytes)};
}

Figures write_back_figures(const std::string& key, const std::string& what, const Traced& traced) {
  const CallCounts& calls = traced.calls;
  const auto bytes = [&traced](const char* which) {
    const auto it = traced.bytes.find(which);
    return static_cast<double>(it == traced.bytes.end() ? 0 : it->second);
  };
  return {
      {"disk." + key + "_calls", "disk calls: " + what, static_cast<double>(total(calls)), "calls",
       kWriteBackFloorCalls, "the floor", kWriteBackGoalCalls, breakdown(calls)},
      {"disk." + key + "_syncs", "syncs: " + what, static_cast<double>(syncs(calls)), "syncs",
       kWriteBackFloorSyncs, "the floor of a rollback journal", kWriteBackFloorSyncs, ""},
      {"disk." + key + "_bytes_written", "bytes written: " + what, bytes("written"), "B",
       std::nullopt, "", std::nullopt, "the journal and the records in place"},
      {"disk." + key + "_bytes_read", "bytes read: " + what, bytes("read"), "B", std::nullopt, "",
       std::nullopt, "the load and the change guard's re-read"},
  };
}

}  // namespace

Figures measure_disk_calls(const Programs& programs) {
  if (!run_to_end({"strace", "-V"})) return {};
  const Traced start_and_end = traced_session(programs, "disk-none", [](PtyProgram&) {});
  const Traced move = traced_session(programs, "disk-move", [](PtyProgram& program) {
    program.send("1\r");
    if (!program.wait_for(first_question_shown)) throw std::runtime_error("no grid under strace");
    program.send("\r");  // no exchange: straight to the write-back
  });
  const Traced sort = traced_session(programs, "disk-sort", [](PtyProgram& program) {
    program.send("3\r");
    if (!program.wait_for(sort_question_shown)) throw std::runtime_error("no sort question");
    program.send("y\r");
  });
  Figures figures{{"disk.start_and_end_calls", "disk calls: start-up and exit",
                   static_cast<double>(total(start_and_end.calls)), "calls", std::nullopt, "",
                   std::nullopt, breakdown(start_and_end.calls)}};
  for (Figure& figure :
       write_back_figures("move_write_back", "a move's write-back", less(move, start_and_end))) {
    figures.push_back(std::move(figure));
  }
  for (Figure& figure : write_back_figures("sort", "a sort", less(sort, start_and_end))) {
    figures.push_back(std::move(figure));
  }
  return figures;
}

}  // namespace bench
