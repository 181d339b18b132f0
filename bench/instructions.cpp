// A session under callgrind: its instruction count is the "totals:" line of the profile it writes
// at the end. A typed key's cost is the difference of two sessions that differ only in how many
// keys were typed, divided by that many keys: the start-up and the end fall out.
#include "bench/instructions.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>

#include "bench/pty_program.h"
#include "bench/run_tool.h"
#include "bench/screens.h"
#include "bench/statistics.h"

namespace bench {
namespace {

constexpr CursorPosition kMenuCursor{14, 38};
constexpr CursorPosition kTypedCursor{14, 39};
// Sessions of few and of many key pairs (a character and a Backspace), each measured twice.
constexpr int kFewPairs = 20;
constexpr int kManyPairs = 120;
constexpr int kRepeats = 2;
constexpr double kStartToEndGoal = 3.5e6;
constexpr double kPerKeyRatioGoal = 1.15;

double totals_of(const std::filesystem::path& profile) {
  std::ifstream lines(profile);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("totals:")) return std::stod(line.substr(7));
  }
  throw std::runtime_error("no instruction total in " + profile.string());
}

// Instructions of one session of `binary`: its first menu, `pairs` key pairs typed at the prompt,
// then `quit`.
double session_instructions(const Programs& programs, const std::string& binary, int pairs,
                            std::string_view quit) {
  const std::filesystem::path profile = programs.work / "callgrind.out";
  const std::filesystem::path log = programs.work / "callgrind.log";
  std::filesystem::remove(profile);
  const std::filesystem::path folder = programs.work / "instructions";
  std::filesystem::create_directories(folder);
  if (!std::filesystem::exists(folder / "KORVENT.DIR") &&
      !run_to_end({programs.sample_tool, (folder / "KORVENT.DIR").string()})) {
    throw std::runtime_error("cannot write a sample directory");
  }
  PtyProgram program({"valgrind", "--tool=callgrind", "--callgrind-out-file=" + profile.string(),
                      "--log-file=" + log.string(), binary},
                     folder);
  if (!program.wait_for(first_menu_shown)) throw std::runtime_error("no menu under callgrind");
  program.wait_until_idle();
  const auto anything = [](const Picture&) { return true; };
  for (int pair = 0; pair < pairs; ++pair) {
    program.send("1");
    if (!program.wait_for(anything, kTypedCursor)) throw std::runtime_error("no typed key");
    program.send("\x7f");
    if (!program.wait_for(anything, kMenuCursor)) throw std::runtime_error("no Backspace");
  }
  program.wait_until_idle();
  program.send(quit);
  program.wait_exit();
  return totals_of(profile);
}

// Instructions per typed key, one estimate a repeat.
std::vector<double> per_key(const Programs& programs, const std::string& binary) {
  std::vector<double> out;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    const double few = session_instructions(programs, binary, kFewPairs, "\r");
    const double many = session_instructions(programs, binary, kManyPairs, "\r");
    out.push_back((many - few) / (2.0 * (kManyPairs - kFewPairs)));
  }
  return out;
}

// The lowest and the highest of the runs.
std::string range(const std::vector<double>& values, int precision) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  std::ostringstream out;
  out << std::fixed << std::setprecision(precision) << "runs from " << *low << " to " << *high;
  return out.str();
}

}  // namespace

Figures measure_instructions(const Programs& programs) {
  if (!run_to_end({"valgrind", "--version"})) return {};
  std::vector<double> program_total;
  std::vector<double> floor_total;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    program_total.push_back(session_instructions(programs, programs.program, 0, "0\r"));
    floor_total.push_back(session_instructions(programs, programs.curses_shared_runtime, 0, "\r"));
  }
  const std::vector<double> program_key = per_key(programs, programs.program);
  const std::vector<double> echo_key = per_key(programs, programs.curses_echo);
  std::vector<double> ratios;
  for (std::size_t i = 0; i < program_key.size(); ++i)
    ratios.push_back(program_key[i] / echo_key[i]);
  const std::string keys_note = std::to_string(kRepeats) + " estimates, each from sessions of " +
                                std::to_string(2 * kFewPairs) + " and " +
                                std::to_string(2 * kManyPairs) + " keys";
  return {
      {"instructions.start_menu_exit", "instructions, start to first menu to exit",
       spread_of(program_total).median, "", spread_of(floor_total).median,
       "a minimal curses menu, shared C++ runtime", kStartToEndGoal, range(program_total, 0)},
      {"cpu.per_key_instructions", "instructions per typed key", spread_of(program_key).median, "",
       spread_of(echo_key).median, "a minimal curses echo", std::nullopt,
       range(program_key, 0) + "; " + keys_note},
      {"cpu.per_key_ratio", "instructions per key, program / curses echo", spread_of(ratios).median,
       "x", 1.0, "the floor", kPerKeyRatioGoal, range(ratios, 3)},
  };
}

}  // namespace bench
