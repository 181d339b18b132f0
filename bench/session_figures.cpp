// Start-up, terminal bytes, memory and libraries, measured on sessions of the real program.
#include "bench/session_figures.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "bench/pty_program.h"
#include "bench/repaint_cost.h"
#include "bench/run_tool.h"
#include "bench/screens.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kStartUpRatioGoal = 2.0;
constexpr CursorPosition kMenuCursor{14, 38};  // where the selection is typed
// The goals: the figures at their floor stay there; the others come within reach of it.
constexpr double kFirstMenuBytesGoal = 400;
constexpr double kTypedCharacterBytesGoal = 1;
constexpr double kGridBytesGoal = 1350;
constexpr double kSwapBytesGoal = 60;
constexpr double kMoveToMenuBytesGoal = 260;
constexpr double kSortRoundBytesGoal = 150;
constexpr double kExitBytesGoal = 300;
constexpr double kPeakMemoryGoalKiB = 6 * 1024;
constexpr double kCpuPerKeyRatioGoal = 2.0;
// The exit's floor is more than its picture: the terminal's own modes are given back (the
// alternate screen left, the cursor shown in its normal shape, plain attributes), then the
// cleared picture is written on the normal screen with the cursor on its row.
constexpr double kExitFloorBytes = 113;
// Typed keys whose CPU time is measured: a character and a Backspace, so many times.
constexpr int kKeyPairs = 300;
constexpr int kCpuRuns = 3;

std::filesystem::path fresh_sample(const Programs& programs, const std::string& name) {
  std::filesystem::path folder = programs.work / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  if (!run_to_end({programs.sample_tool, (folder / "KORVENT.DIR").string()})) {
    throw std::runtime_error("cannot write a sample directory with " + programs.sample_tool);
  }
  return folder;
}

void expect(bool shown, const char* what) {
  if (!shown) throw std::runtime_error(std::string("the terminal never showed ") + what);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Milliseconds from before the fork to the complete first menu on the terminal.
double time_to_menu(const std::string& binary, const std::filesystem::path& folder) {
  const Clock::time_point started = Clock::now();
  PtyProgram program({binary}, folder);
  expect(program.wait_for(first_menu_shown, kMenuCursor), "the first menu");
  const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  program.send("0\r");
  program.wait_exit();
  return elapsed;
}

// The shared libraries the process has mapped, by file name.
std::vector<std::string> mapped_libraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> names;
  std::string line;
  while (std::getline(maps, line)) {
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string name = std::filesystem::path(line.substr(slash)).filename().string();
    if (name.find(".so") != std::string::npos) names.insert(name);
  }
  return {names.begin(), names.end()};
}

// The bytes one step sends, next to a repaint of the rows it changed.
struct Step {
  std::size_t bytes = 0;
  std::size_t repaint = 0;
  int rows = 0;
};

class StepMeter {
 public:
  StepMeter(PtyProgram& program, const Programs& programs)
      : program_(program),
        dump_(programs.dump),
        before_(program.picture()),
        start_(program.bytes_received()) {}
  Step finish(const std::string& name) {
    program_.wait_until_idle();
    const Picture after = program_.picture();
    if (!dump_.empty()) {
      std::ofstream(dump_ / (name + ".bytes"), std::ios::binary)
          << program_.output().substr(start_);
    }
    return {program_.bytes_received() - start_, least_bytes(before_, after),
            changed_rows(before_, after)};
  }

 private:
  PtyProgram& program_;
  std::filesystem::path dump_;
  Picture before_;
  std::size_t start_;
};

Figure bytes_figure(const std::string& key, const std::string& label, const Step& step,
                    std::optional<double> goal) {
  return {key,
          label,
          static_cast<double>(step.bytes),
          "bytes",
          static_cast<double>(step.repaint),
          "the least a terminal needs for " + std::to_string(step.rows) + " changed row(s)",
          goal,
          ""};
}

}  // namespace

Figures measure_start_up(const Programs& programs, int runs) {
  const std::filesystem::path folder = fresh_sample(programs, "start-up");
  std::vector<double> program_ms;
  std::vector<double> plain_ms;
  for (int run = 0; run < runs; ++run) {
    // Alternating which goes first keeps a drift of the machine from favouring either.
    if (run % 2 == 0) {
      program_ms.push_back(time_to_menu(programs.program, folder));
      plain_ms.push_back(time_to_menu(programs.plain_menu, folder));
    } else {
      plain_ms.push_back(time_to_menu(programs.plain_menu, folder));
      program_ms.push_back(time_to_menu(programs.program, folder));
    }
  }
  const double program_median = median(program_ms);
  const double plain_median = median(plain_ms);
  const std::string runs_note = std::to_string(runs) + " interleaved runs each";
  return {
      {"start_up.program_median_ms", "start-up to first menu (median)", program_median, "ms",
       std::nullopt, "", std::nullopt, runs_note},
      {"start_up.plain_printf_median_ms", "start-up of the printf program (median)", plain_median,
       "ms", std::nullopt, "", std::nullopt, runs_note},
      {"start_up.ratio", "start-up ratio program / printf", program_median / plain_median, "x",
       std::nullopt, "", kStartUpRatioGoal, ""},
  };
}

Figures measure_session(const Programs& programs, std::vector<std::string>& libraries) {
  const std::filesystem::path folder = fresh_sample(programs, "session");
  PtyProgram program({programs.program}, folder);
  Figures figures;

  StepMeter first_menu(program, programs);
  expect(program.wait_for(first_menu_shown), "the first menu");
  const Step menu = first_menu.finish("first_menu");
  libraries = mapped_libraries(program.pid());
  figures.push_back(
      bytes_figure("bytes.first_menu", "bytes: first menu", menu, kFirstMenuBytesGoal));

  StepMeter typing(program, programs);
  program.send("1");
  expect(program.wait_for([](const Picture& p) { return cursor_at(p, 14, 39); }), "the typed 1");
  const Step typed = typing.finish("typed_character");
  figures.push_back(bytes_figure("bytes.typed_character", "bytes: one typed character", typed,
                                 kTypedCharacterBytesGoal));

  StepMeter grid_meter(program, programs);
  program.send("\r");
  expect(program.wait_for(first_question_shown), "the move's grid");
  figures.push_back(bytes_figure("bytes.move_grid", "bytes: the move's grid",
                                 grid_meter.finish("move_grid"), std::nullopt));

  program.send("5\r");
  expect(program.wait_for(second_question_shown), "the second question");
  program.wait_until_idle();
  program.send("7");
  expect(program.wait_for([](const Picture& p) { return cursor_at(p, 17, 61); }), "the typed 7");
  program.wait_until_idle();
  StepMeter swap_meter(program, programs);
  program.send("\r");
  expect(program.wait_for(first_question_shown), "the grid after the swap");
  figures.push_back(bytes_figure("bytes.swap", "bytes: one swap (Enter to next question)",
                                 swap_meter.finish("swap"), kSwapBytesGoal));

  program.send("\r");
  expect(program.wait_for(menu_shown), "the menu after the move");
  program.wait_until_idle();

  program.send("3");
  expect(program.wait_for([](const Picture& p) { return cursor_at(p, 14, 39); }), "the typed 3");
  program.wait_until_idle();
  StepMeter sort_meter(program, programs);
  program.send("\r");
  expect(program.wait_for(sort_question_shown), "the sort's question");
  program.wait_until_idle();
  program.send("y\r");
  expect(program.wait_for(sort_done_and_menu_shown), "the end of the sort");
  figures.push_back(bytes_figure("bytes.sort_round", "bytes: a whole sort round",
                                 sort_meter.finish("sort_round"), std::nullopt));

  program.send("0\r");
  const Finished finished = program.wait_exit();
  figures.push_back({"memory.peak_rss_kib", "peak resident memory, whole session",
                     static_cast<double>(finished.usage.ru_maxrss), "KiB", std::nullopt, "",
                     kPeakMemoryGoalKiB, "ru_maxrss from wait4()"});

  const bool print_library = std::any_of(libraries.begin(), libraries.end(), [](const auto& n) {
    return n.find("cups") != std::string::npos;
  });
  std::ostringstream names;
  for (const std::string& name : libraries) names << (names.tellp() > 0 ? " " : "") << name;
  figures.push_back({"libraries.count_at_first_menu", "shared libraries at the first menu",
                     static_cast<double>(libraries.size()), "", std::nullopt, "", std::nullopt,
                     names.str()});
  figures.push_back({"libraries.print_library_loaded", "print library loaded without printing",
                     print_library ? 1.0 : 0.0, "", std::nullopt, "", 0.0,
                     print_library ? "yes" : "no"});
  return figures;
}

}  // namespace bench
