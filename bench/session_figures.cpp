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

// Runs the program and its yardsticks on pseudo-terminals and turns what comes back into figures.
// Its three entry points each begin with a folder of their own holding a newly written sample
// file: one compares processor time per key, one start-up time, and one walks a single session
// through menu, move, sort and exit. The first two take medians over runs in changing order; the
// session counts a step's bytes as the difference of two running totals. A screen that does not
// appear ends the measurement with an exception.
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
// Typed keys whose processor time is measured: a character and a Backspace, so many times.
constexpr int kKeyPairs = 300;
constexpr CursorPosition kTypedCursor{14, 39};  // after one character typed at the menu

// Deletes whatever stood in this folder first, so that files of an earlier run cannot change the
// figures. Each measurement passes a name of its own and leaves the others' files alone. A sample
// tool that fails throws here, before anything is measured.
std::filesystem::path fresh_sample(const Programs& programs, const std::string& name) {
  std::filesystem::path folder = programs.work / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  if (!run_to_end({programs.sample_tool, (folder / "KORVENT.DIR").string()})) {
    throw std::runtime_error("cannot write a sample directory with " + programs.sample_tool);
  }
  return folder;
}

void dump_bytes(const Programs& programs, const std::string& name, const std::string& bytes) {
  if (!programs.dump.empty()) {
    std::ofstream(programs.dump / (name + ".bytes"), std::ios::binary) << bytes;
  }
}

void expect(bool shown, const char* what) {
  if (!shown) throw std::runtime_error(std::string("the terminal never showed ") + what);
}

// Works on a copy, since it sorts. It needs at least one value, so `runs` must be 1 or more. {3,
// 1, 2} gives 2 and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One start: milliseconds from before the fork until the terminal shows the whole first menu
// (at least `full_menu_bytes` received and the picture complete), and the page faults of the
// whole run, from the start to the end after choice 0.
struct Start {
  double ms = 0;
  double page_faults = 0;
};

Start time_to_menu(const std::vector<std::string>& command, const std::filesystem::path& folder,
                   std::size_t full_menu_bytes) {
  const Clock::time_point started = Clock::now();
  PtyProgram program(command, folder);
  // The picture can look complete while the last bytes are still on their way; the byte count
  // keeps the clock running until those are in too. With a threshold of 0 the picture alone
  // decides.
  const auto whole = [&](const Picture& p) {
    return program.bytes_received() >= full_menu_bytes && first_menu_shown(p);
  };
  expect(program.wait_for(whole, kMenuCursor), "the first menu");
  const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  // Sent after the clock is read, so the ending adds to the page faults but not to the time.
  program.send("0\r");
  const Finished finished = program.wait_exit();
  return {elapsed, static_cast<double>(finished.usage.ru_minflt + finished.usage.ru_majflt)};
}

// The bytes of the program's first menu, from its start to its wait for the first key.
std::string first_menu_bytes(const Programs& programs, const std::filesystem::path& folder) {
  PtyProgram program({programs.program}, folder);
  expect(program.wait_for(first_menu_shown), "the first menu");
  // The copy is taken once output has stopped, because its length becomes the threshold for a full
  // menu and its text what the printf yardstick writes.
  program.wait_until_idle();
  std::string bytes = program.output();
  program.send("0\r");
  program.wait_exit();
  // The text reaches the printf yardstick as a command argument, which ends at its first NUL; one
  // inside would cut the yardstick's output short.
  if (bytes.find('\0') != std::string::npos) {
    throw std::runtime_error("the first menu's bytes hold a NUL: no printf can write them");
  }
  return bytes;
}

// The shared libraries the process has mapped, by file name.
std::vector<std::string> mapped_libraries(pid_t pid) {
  // This entry goes away with the process, so the call has to come while the session runs. If it
  // cannot be opened, the list comes back empty.
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  // A library is usually mapped in several pieces, one line each; the set keeps its name once, and
  // sorted.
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

// Measures one step between two quiet moments. Construct it before the step's keys are sent and
// with the terminal idle: the picture and byte count taken then are the baseline, and output still
// arriving from an earlier step would be charged to this one. It holds a reference to the program,
// which must outlive it.
class StepMeter {
 public:
  StepMeter(PtyProgram& program, const Programs& programs)
      : program_(program),
        dump_(programs.dump),
        before_(program.picture()),
        start_(program.bytes_received()) {}
  // Waits for output to stop so that late bytes still belong to this step. A count of 900 before
  // and 960 after makes 60 bytes. Only the two end pictures are compared: text that came and went
  // in between adds to `bytes` but not to `repaint` or `rows`.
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

// The values fill Figure by position, so their order has to follow its fields.
Figure bytes_figure(const std::string& key, const std::string& label, const Step& step,
                    std::optional<double> goal) {
  return {key,
          label,
          static_cast<double>(step.bytes),
          "bytes",
          static_cast<double>(step.repaint),
          "the least for the cells and cursor of " + std::to_string(step.rows) + " changed row(s)",
          goal,
          ""};
}

// Microseconds of processor time per key: a character and a Backspace typed at the menu's prompt,
// each waited for on the terminal before the next is sent.
double cpu_per_key(const std::string& binary, const std::filesystem::path& folder) {
  PtyProgram program({binary}, folder);
  expect(program.wait_for(menu_shown), "the menu");
  // Start-up work must be over before the first reading, or it would be spread over the keys.
  program.wait_until_idle();
  const auto anything = [](const Picture&) { return true; };
  const double before = program.cpu_microseconds();
  // Waiting for the cursor to reach column 39 and come back to 38 has each key handled by itself;
  // keys sent together could be read and painted in one go and look cheaper. The Backspace also
  // empties the prompt, so the last pair meets the same screen as the first.
  for (int pair = 0; pair < kKeyPairs; ++pair) {
    program.send("1");
    expect(program.wait_for(anything, kTypedCursor), "a typed key");
    program.send("\x7f");
    expect(program.wait_for(anything, kMenuCursor), "a Backspace");
  }
  program.wait_until_idle();
  const double used = program.cpu_microseconds() - before;
  program.send("\r0\r");
  program.wait_exit();
  // Both keys of a pair count: 12000 us over 300 pairs is 12000 / 600 = 20 us per key.
  return used / (2.0 * kKeyPairs);
}

}  // namespace

Figures measure_key_cpu(const Programs& programs, int runs) {
  const std::filesystem::path folder = fresh_sample(programs, "key-cpu");
  std::vector<double> program_us;
  std::vector<double> echo_us;
  for (int run = 0; run < runs; ++run) {
    // The side that goes first changes from run to run, so a machine that slows down meanwhile
    // does not favour the other.
    if (run % 2 == 0) {
      program_us.push_back(cpu_per_key(programs.program, folder));
      echo_us.push_back(cpu_per_key(programs.curses_echo, folder));
    } else {
      echo_us.push_back(cpu_per_key(programs.curses_echo, folder));
      program_us.push_back(cpu_per_key(programs.program, folder));
    }
  }
  // The ratio is taken from the two medians, not run by run, so a single disturbed run hardly
  // moves it.
  const double program_median = median(program_us);
  const double echo_median = median(echo_us);
  const std::string note =
      std::to_string(runs) + " interleaved runs of " + std::to_string(2 * kKeyPairs) + " keys each";
  return {
      {"cpu.per_key_us", "processor time per typed key (median)", program_median, "us", echo_median,
       "a minimal curses echo", std::nullopt, note},
      {"cpu.per_key_ratio", "processor time per key, program / curses echo",
       program_median / echo_median, "x", 1.0, "the floor", kCpuPerKeyRatioGoal, ""},
  };
}

Figures measure_start_up(const Programs& programs, int runs) {
  const std::filesystem::path folder = fresh_sample(programs, "start-up");
  const std::string menu = first_menu_bytes(programs, folder);
  // Each is started in turn, the program first in one run, second in the next, and so on, so
  // that a drift of the machine favours none of them.
  struct Contender {
    std::vector<std::string> command;
    std::size_t full_menu_bytes;
    std::vector<Start> starts;
  };
  // The places matter, since the names further down are bound by index. The curses programs paint
  // with bytes of their own, so their threshold is 0.
  std::vector<Contender> turns{{{programs.program}, menu.size(), {}},
                               {{programs.plain_menu, menu}, menu.size(), {}},
                               {{programs.curses_echo}, 0, {}},
                               {{programs.curses_shared_runtime}, 0, {}},
                               {{programs.static_runtime}, menu.size(), {}}};
  for (int run = 0; run < runs; ++run) {
    for (std::size_t turn = 0; turn < turns.size(); ++turn) {
      // Run 0 takes the order 0 1 2 3 4, run 1 the order 1 2 3 4 0, and run 5 is like run 0 again;
      // with a multiple of five runs each contender has had every place equally often.
      Contender& next = turns[(static_cast<std::size_t>(run) + turn) % turns.size()];
      next.starts.push_back(time_to_menu(next.command, folder, next.full_menu_bytes));
    }
  }
  const auto median_of = [](const Contender& contender, double Start::*figure) {
    std::vector<double> values;
    values.reserve(contender.starts.size());
    for (const Start& start : contender.starts) values.push_back(start.*figure);
    return median(values);
  };
  const Contender& program = turns[0];
  const Contender& plain = turns[1];
  const Contender& curses = turns[2];
  const Contender& curses_shared = turns[3];
  const Contender& static_runtime = turns[4];
  const double program_median = median_of(program, &Start::ms);
  const double plain_median = median_of(plain, &Start::ms);
  const double curses_median = median_of(curses, &Start::ms);
  const double curses_shared_median = median_of(curses_shared, &Start::ms);
  const std::string runs_note = std::to_string(runs) + " interleaved runs each";
  // The ratios divide one median by another: 12 ms for the program and 8 ms for the printf make
  // start_up.ratio 1.5. That last figure is the one with a goal; the others are there for
  // comparison.
  return {
      {"start_up.program_median_ms", "start-up to the full first menu (median)", program_median,
       "ms", std::nullopt, "", std::nullopt, runs_note},
      {"start_up.plain_printf_median_ms", "start-up: a printf of the same bytes (median)",
       plain_median, "ms", std::nullopt, "", std::nullopt,
       std::to_string(menu.size()) + " bytes; " + runs_note},
      {"start_up.curses_median_ms", "start-up: a minimal curses menu (median)", curses_median, "ms",
       std::nullopt, "", std::nullopt, runs_note},
      {"start_up.curses_ratio", "start-up ratio curses menu / printf", curses_median / plain_median,
       "x", std::nullopt, "", std::nullopt, "what the curses library alone costs"},
      {"start_up.curses_shared_runtime_ratio", "ratio curses menu, shared C++ runtime / printf",
       curses_shared_median / plain_median, "x", std::nullopt, "", std::nullopt,
       "the least a program on the shared C++ runtime can have"},
      {"start_up.page_faults", "page faults of a start and an end",
       median_of(program, &Start::page_faults), "", median_of(curses, &Start::page_faults),
       "the minimal curses menu", std::nullopt,
       "the printf: " + std::to_string(static_cast<int>(median_of(plain, &Start::page_faults)))},
      {"start_up.static_runtime_ratio", "start-up ratio, C++ runtime linked in / printf",
       median_of(static_runtime, &Start::ms) / plain_median, "x", std::nullopt, "", std::nullopt,
       "the program as make install STATIC_RUNTIME=ON builds it"},
      {"start_up.over_shared_runtime_floor", "start-up ratio program / its shared-runtime floor",
       program_median / curses_shared_median, "x", 1.0, "curses menu, shared C++ runtime",
       std::nullopt, "what the program itself adds"},
      {"start_up.ratio", "start-up ratio program / printf", program_median / plain_median, "x", 1.0,
       "the floor", kStartUpRatioGoal, ""},
  };
}

// The keys and waits form one script, where each wait confirms the screen the next keys are meant
// for, so a step cannot be moved or dropped alone. `libraries` is replaced, not added to.
Figures measure_session(const Programs& programs, std::vector<std::string>& libraries) {
  const std::filesystem::path folder = fresh_sample(programs, "session");
  PtyProgram program({programs.program}, folder);
  Figures figures;

  StepMeter first_menu(program, programs);
  expect(program.wait_for(first_menu_shown), "the first menu");
  const Step menu = first_menu.finish("first_menu");
  // Has to be read before the first key: a library loaded later by a menu choice would otherwise
  // count as present at the first menu.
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
                                 grid_meter.finish("move_grid"), kGridBytesGoal));

  program.send("5\r");
  expect(program.wait_for(second_question_shown), "the second question");
  program.wait_until_idle();
  // The answers 5 and 7 are typed outside a meter and waited out, so that the swap is charged with
  // what its Enter causes and not with their echo.
  program.send("7");
  expect(program.wait_for([](const Picture& p) { return cursor_at(p, 17, 61); }), "the typed 7");
  program.wait_until_idle();
  StepMeter swap_meter(program, programs);
  program.send("\r");
  expect(program.wait_for(first_question_shown), "the grid after the swap");
  figures.push_back(bytes_figure("bytes.swap", "bytes: one swap (Enter to next question)",
                                 swap_meter.finish("swap"), kSwapBytesGoal));

  program.wait_until_idle();
  StepMeter to_menu_meter(program, programs);
  program.send("\r");
  expect(program.wait_for(menu_shown), "the menu after the move");
  figures.push_back(bytes_figure("bytes.move_to_menu", "bytes: end of a move to the menu",
                                 to_menu_meter.finish("move_to_menu"), kMoveToMenuBytesGoal));

  program.send("3");
  expect(program.wait_for([](const Picture& p) { return cursor_at(p, 14, 39); }), "the typed 3");
  program.wait_until_idle();
  // One meter spans the question, the y and the return to the menu. Its reference compares the
  // menu before with the menu after, so the question's text is in the bytes sent but not in the
  // least.
  StepMeter sort_meter(program, programs);
  program.send("\r");
  expect(program.wait_for(sort_question_shown), "the sort's question");
  program.wait_until_idle();
  program.send("y\r");
  expect(program.wait_for(sort_done_and_menu_shown), "the end of the sort");
  figures.push_back(bytes_figure("bytes.sort_round", "bytes: a whole sort round",
                                 sort_meter.finish("sort_round"), kSortRoundBytesGoal));

  program.send("0");
  expect(program.wait_for([](const Picture& p) { return cursor_at(p, 14, 39); }), "the typed 0");
  program.wait_until_idle();
  // No StepMeter here: the process ends within the step, and the reference is the fixed floor, not
  // a comparison of pictures. The count is read again after wait_exit, to take in what is sent
  // while ending.
  const std::size_t exit_start = program.bytes_received();
  program.send("\r");
  const Finished finished = program.wait_exit();
  dump_bytes(programs, "exit", program.output().substr(exit_start));
  figures.push_back({"bytes.exit", "bytes: the exit (Enter on choice 0 to the end)",
                     static_cast<double>(program.bytes_received() - exit_start), "bytes",
                     kExitFloorBytes, "the floor: modes given back, the picture from a clear",
                     kExitBytesGoal, ""});
  figures.push_back({"memory.peak_rss_kib", "peak resident memory, whole session",
                     static_cast<double>(finished.usage.ru_maxrss), "KiB", std::nullopt, "",
                     kPeakMemoryGoalKiB, "ru_maxrss from wait4()"});

  // Looks at the names seen at the first menu. The figure is 1 or 0 against a goal of at most 0,
  // so one name holding "cups" is enough to miss it.
  const bool print_library = std::any_of(libraries.begin(), libraries.end(), [](const auto& n) {
    return n.find("cups") != std::string::npos;
  });
  std::ostringstream names;
  // tellp() is 0 until something is written, so a space goes before each name but the first.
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
