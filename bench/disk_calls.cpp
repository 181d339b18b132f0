// The system calls on the directory file and its journal, counted from strace's log of a
// session: strace -y names the file behind every descriptor, so only the calls on KORVENT.DIR,
// KORVENT.DIR-journal and the syncs of their folder are counted.
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "bench/pty_program.h"
#include "bench/run_tool.h"
#include "bench/screens.h"
#include "bench/session_figures.h"

namespace bench {
namespace {

// open, record 1 and the sixty entries read, sixty written, one flush, close.
constexpr int kLeastCalls = 1 + 61 + 60 + 1 + 1;
// Calls that do not grow with the records: the check that the file is a plain file, the
// descriptor flags read and set, the room reserved before the write-back; the lock, the file's
// length at the load, the check that the file is still the one loaded (its name, its length,
// one read of the entry records); the journal looked for at start-up, written (open, write,
// sync, close), its folder synced (open, sync, close), removed and the folder synced again.
constexpr int kConstantAllowance = 4 + 1 + 1 + 3 + 2 + 4 + 3 + 1 + 3;

using CallCounts = std::map<std::string, int>;

// The folder opened for a sync, and its sync: the journal's way onto the disk.
bool folder_sync(const std::string& line) {
  return (line.find("openat(AT_FDCWD, \".\", ") != std::string::npos &&
          line.find("O_NOCTTY") != std::string::npos) ||
         (line.find("fsync(") != std::string::npos &&
          line.find("/KORVENT.DIR") == std::string::npos);
}

CallCounts count_calls_on_directory(const std::filesystem::path& log) {
  CallCounts counts;
  std::ifstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    // The file as a path argument, or behind a descriptor; not the name inside written text.
    const bool on_directory = line.find("/KORVENT.DIR>") != std::string::npos ||
                              line.find("\"KORVENT.DIR\"") != std::string::npos ||
                              line.find("KORVENT.DIR-journal") != std::string::npos ||
                              folder_sync(line);
    if (!on_directory) continue;
    if (line.find(" resumed>") != std::string::npos) continue;  // counted at its start
    std::size_t name_start = line.find_first_not_of("0123456789 ");
    const std::size_t name_end = line.find('(', name_start);
    if (name_start == std::string::npos || name_end == std::string::npos) continue;
    ++counts[line.substr(name_start, name_end - name_start)];
  }
  return counts;
}

// One session under strace: `operation` drives it from the first menu back to the menu.
template <typename Operation>
CallCounts traced_session(const Programs& programs, const std::string& name, Operation operation) {
  const std::filesystem::path folder = programs.work / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  if (!run_to_end({programs.sample_tool, (folder / "KORVENT.DIR").string()})) {
    throw std::runtime_error("cannot write a sample directory");
  }
  const std::filesystem::path log = programs.work / (name + ".strace");
  {
    PtyProgram program({"strace", "-f", "-y", "-qq", "-e", "trace=%file,%desc", "-o", log.string(),
                        programs.program},
                       folder);
    if (!program.wait_for(first_menu_shown)) throw std::runtime_error("no menu under strace");
    operation(program);
    if (!program.wait_for(menu_shown)) throw std::runtime_error("no menu after the operation");
    program.send("0\r");
    program.wait_exit();
  }
  return count_calls_on_directory(log);
}

std::string breakdown(const CallCounts& counts) {
  std::ostringstream out;
  for (const auto& [call, count] : counts) {
    out << (out.tellp() > 0 ? " " : "") << call << "=" << count;
  }
  return out.str();
}

Figure calls_figure(const std::string& key, const std::string& label, const CallCounts& counts) {
  int total = 0;
  for (const auto& entry : counts) total += entry.second;
  return {key,
          label,
          static_cast<double>(total),
          "calls",
          kLeastCalls,
          "the least the format allows",
          kLeastCalls + kConstantAllowance,
          breakdown(counts)};
}

}  // namespace

Figures measure_disk_calls(const Programs& programs) {
  if (!run_to_end({"strace", "-V"})) return {};
  const CallCounts move = traced_session(programs, "disk-move", [](PtyProgram& program) {
    program.send("1\r");
    if (!program.wait_for(first_question_shown)) throw std::runtime_error("no grid under strace");
    program.send("\r");  // no exchange: straight to the write-back
  });
  const CallCounts sort = traced_session(programs, "disk-sort", [](PtyProgram& program) {
    program.send("3\r");
    if (!program.wait_for(sort_question_shown)) throw std::runtime_error("no sort question");
    program.send("y\r");
  });
  return {calls_figure("disk.move_write_back_calls", "disk calls: one move write-back", move),
          calls_figure("disk.sort_calls", "disk calls: one sort", sort)};
}

}  // namespace bench
