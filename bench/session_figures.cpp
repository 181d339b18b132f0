// Start-up, terminal bytes, memory and libraries, measured on sessions of the real program.
#include "bench/session_figures.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "bench/light_start.h"
#include "bench/pty_program.h"
#include "bench/repaint_cost.h"
#include "bench/run_tool.h"
#include "bench/screens.h"
#include "bench/statistics.h"
#include "bench/terminal_modes.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// What the program may add to the start-up of a curses menu on the same C++ runtime.
constexpr double kOverFloorGoal = 1.10;
constexpr const char* kTerminalType = "xterm-256color";  // as the sessions are started
// The goals: the figures at their floor stay there; the others come within reach of it.
// The first menu: its cells at their least, and every control besides accounted for (the
// figure's note); nothing more may come in.
constexpr double kFirstMenuBytesGoal = 362;
constexpr double kTypedCharacterBytesGoal = 1;
constexpr double kGridBytesGoal = 1350;
constexpr double kSwapBytesGoal = 60;
// The end of a move and a sort round: at most this much over the least for their pictures.
constexpr double kOverLeastBytesGoal = 1.05;
constexpr double kExitBytesGoal = 70;
constexpr double kPeakMemoryGoalKiB = 6 * 1024;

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

// The bytes one step sends, next to the least that brings the terminal from its first picture to
// its last: the rows it changed, the bells it rang, and the cursor hidden meanwhile
// (`hidden_during`) when the terminal hid it between the two.
struct Step {
  std::size_t bytes = 0;
  std::size_t repaint = 0;
  int rows = 0;
  int bells = 0;
  std::string hidden_during;
};

class StepMeter {
 public:
  StepMeter(PtyProgram& program, const Programs& programs)
      : program_(program),
        dump_(programs.dump),
        before_(program.picture()),
        shown_before_(program.cursor_visible()),
        hidings_before_(program.cursor_hidings()),
        bells_before_(program.bells()),
        start_(program.bytes_received()) {}
  // `hidden_during` says what the cursor is hidden for, should the step hide it: the screen
  // shows the cursor only while an answer is typed, so a step whose pictures pass through a
  // hidden cursor pays for hiding it (where it was shown) and for showing it again (where it
  // ends shown), as every program that keeps that rule must.
  Step finish(const std::string& name, const std::string& hidden_during = "the step") {
    program_.wait_until_idle();
    const Picture after = program_.picture();
    if (!dump_.empty()) {
      std::ofstream(dump_ / (name + ".bytes"), std::ios::binary)
          << program_.output().substr(start_);
    }
    Step step{program_.bytes_received() - start_, least_bytes(before_, after),
              changed_rows(before_, after), program_.bells() - bells_before_, ""};
    const StepControls controls = step_controls(kTerminalType);
    step.repaint += static_cast<std::size_t>(step.bells) * controls.bell;
    if (program_.cursor_hidings() > hidings_before_) {
      if (shown_before_) step.repaint += controls.hide;
      if (program_.cursor_visible()) step.repaint += controls.show_again;
      step.hidden_during = hidden_during;
    }
    return step;
  }

 private:
  PtyProgram& program_;
  std::filesystem::path dump_;
  Picture before_;
  bool shown_before_;
  int hidings_before_;
  int bells_before_;
  std::size_t start_;
};

// What the least for a step counts.
std::string least_label(const Step& step) {
  std::string label =
      "the least for the cells and cursor of " + std::to_string(step.rows) + " changed row(s)";
  if (step.bells > 0) label += ", plus the bell";
  if (!step.hidden_during.empty()) {
    label += ", plus the cursor hidden during " + step.hidden_during + " and shown again";
  }
  return label;
}

// What the first menu's bytes buy besides its cells and moves, control by control. Each one the
// program needs: the alternate screen (smcup); the library's own resets as it takes the
// terminal over, which an earlier program may have left otherwise (csr: the scrolling region
// the whole screen; sgr0: plain attributes; rmir: insert mode off, or the text would push the
// cells along; smam: automatic margins, as the library counts on them); the keypad's mode
// (smkx), for the keys; the cells' colours (setaf, setab), once; the clear, after them, which
// makes the blank cells black too (the alternate screen is blanked before the colours are set,
// in the terminal's own); the cursor shown for the answer as the terminal's description shows
// it (cnorm: shown, and not blinking); and its shape for typing over (Ss).
std::string first_menu_account(const std::string& bytes) {
  std::size_t controls = 0;
  const std::string account = controls_among(kTerminalType, bytes, kRows, controls);
  return account + "; the cells and moves " + std::to_string(bytes.size() - controls);
}

// A step and its goal, a share over the least bytes for its pictures.
struct StepWithGoal {
  Step step;
  double goal;
};

StepWithGoal within_least(const Step& step) {
  return {step, static_cast<double>(step.repaint) * kOverLeastBytesGoal};
}

Figure bytes_figure(const std::string& key, const std::string& label, const Step& step,
                    std::optional<double> goal) {
  return {key,
          label,
          static_cast<double>(step.bytes),
          "bytes",
          static_cast<double>(step.repaint),
          least_label(step),
          goal,
          ""};
}

Figure bytes_figure(const std::string& key, const std::string& label, const StepWithGoal& step) {
  return bytes_figure(key, label, step.step, step.goal);
}

// A contender of the start-up race: how it is started, the bytes of its whole first picture
// (recorded once on the emulator, the picture checked), the key that ends it, its starts.
struct Contender {
  std::vector<std::string> command;
  std::string picture;
  std::string quit;
  std::vector<LightStart> starts;
};

// The output of `command` from its start to its wait for the first key, the first menu shown.
std::string recorded_picture(const std::vector<std::string>& command,
                             const std::filesystem::path& folder, std::string_view quit) {
  PtyProgram program(command, folder);
  expect(program.wait_for(first_menu_shown), "the first menu");
  program.wait_until_idle();
  std::string bytes = program.output();
  program.send(quit);
  program.wait_exit();
  return bytes;
}

LightStart start_of(const Contender& contender, const std::filesystem::path& folder) {
  constexpr std::size_t kEndBytes = 16;
  const std::string_view picture = contender.picture;
  const std::string_view end = picture.substr(picture.size() - std::min(kEndBytes, picture.size()));
  return time_light_start(contender.command, folder, picture.size(), end, contender.quit);
}

std::vector<double> milliseconds(const Contender& contender) {
  std::vector<double> out;
  for (const LightStart& start : contender.starts) out.push_back(start.ms);
  return out;
}

std::vector<double> peak_kib(const Contender& contender) {
  std::vector<double> out;
  for (const LightStart& start : contender.starts) out.push_back(start.peak_kib);
  return out;
}

std::vector<double> page_faults(const Contender& contender) {
  std::vector<double> out;
  for (const LightStart& start : contender.starts) out.push_back(start.page_faults);
  return out;
}

// Round by round, the ratio of two contenders' starts of the same round.
Spread paired(const Contender& of, const Contender& to) {
  std::vector<double> ratios;
  for (std::size_t round = 0; round < of.starts.size(); ++round) {
    ratios.push_back(of.starts[round].ms / to.starts[round].ms);
  }
  return spread_of(ratios);
}

std::string quartiles(const Spread& spread, const std::string& unit) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(3) << "quartiles " << spread.low << "-" << spread.high
      << (unit.empty() ? "" : " ") << unit;
  return out.str();
}

Figure time_figure(const std::string& key, const std::string& label, const Contender& contender,
                   const std::string& note) {
  const Spread spread = spread_of(milliseconds(contender));
  return {key,          label, spread.median, "ms",
          std::nullopt, "",    std::nullopt,  quartiles(spread, "ms") + "; " + note};
}

Figure ratio_figure(const std::string& key, const std::string& label, const Spread& spread,
                    std::optional<double> reference, const std::string& reference_label,
                    std::optional<double> goal, const std::string& note) {
  return {key,           label,
          spread.median, "x",
          reference,     reference_label,
          goal,          quartiles(spread, "x") + (note.empty() ? "" : "; " + note)};
}

}  // namespace

Figures measure_start_up(const Programs& programs, int runs) {
  const std::filesystem::path folder = fresh_sample(programs, "start-up");
  const std::string menu = first_menu_bytes(programs, folder);
  std::vector<Contender> contenders{
      {{programs.program}, menu, "0\r", {}},
      {{programs.plain_menu, menu}, menu, "\r", {}},
      {{programs.curses_echo}, recorded_picture({programs.curses_echo}, folder, "\r"), "\r", {}},
      {{programs.curses_shared_runtime},
       recorded_picture({programs.curses_shared_runtime}, folder, "\r"),
       "\r",
       {}},
      {{programs.static_runtime}, menu, "0\r", {}}};
  const char* const kNames[] = {"program", "printf", "curses", "curses_shared", "static"};
  for (std::size_t i = 0; i < contenders.size(); ++i) {
    dump_bytes(programs, std::string("start_up_") + kNames[i], contenders[i].picture);
  }
  // Each round starts every contender once, in an order turned by one from the round before, so
  // that a drift of the machine favours none; the ratios are taken within a round.
  for (const Contender& contender : contenders) start_of(contender, folder);  // a warm-up
  for (int round = 0; round < runs; ++round) {
    for (std::size_t turn = 0; turn < contenders.size(); ++turn) {
      Contender& next = contenders[(static_cast<std::size_t>(round) + turn) % contenders.size()];
      next.starts.push_back(start_of(next, folder));
    }
  }
  const Contender& program = contenders[0];
  const Contender& plain = contenders[1];
  const Contender& curses = contenders[2];
  const Contender& curses_shared = contenders[3];
  const Contender& static_runtime = contenders[4];
  const std::string runs_note = std::to_string(runs) + " rounds, each contender once a round";
  const Spread faults = spread_of(page_faults(program));
  std::ostringstream faults_note;
  faults_note << "ru_minflt + ru_majflt of the reaped child, spawned without a copy of the "
                 "benchmark; the printf: "
              << spread_of(page_faults(plain)).median;
  return {
      time_figure("start_up.program_median_ms", "start-up to the full first menu (median)", program,
                  runs_note),
      time_figure("start_up.plain_printf_median_ms", "start-up: a printf of the same bytes", plain,
                  std::to_string(menu.size()) + " bytes"),
      time_figure("start_up.curses_median_ms", "start-up: a minimal curses menu", curses, ""),
      time_figure("start_up.curses_shared_runtime_median_ms",
                  "start-up: the curses menu, shared C++ runtime", curses_shared, ""),
      ratio_figure("start_up.curses_ratio", "start-up ratio curses menu / printf",
                   paired(curses, plain), std::nullopt, "", std::nullopt,
                   "what the curses library alone costs"),
      ratio_figure("start_up.curses_shared_runtime_ratio",
                   "ratio curses menu, shared C++ runtime / printf", paired(curses_shared, plain),
                   std::nullopt, "", std::nullopt,
                   "the least a program on the shared C++ runtime can have"),
      {"start_up.page_faults", "page faults of a start and an end", faults.median, "",
       spread_of(page_faults(curses)).median, "the minimal curses menu", std::nullopt,
       faults_note.str()},
      time_figure("start_up.static_runtime_median_ms", "start-up, C++ runtime linked in",
                  static_runtime, "the program as make install STATIC_RUNTIME=ON builds it"),
      {"start_up.static_runtime_peak_kib", "peak memory of a start, C++ runtime linked in",
       spread_of(peak_kib(static_runtime)).median, "KiB", spread_of(peak_kib(program)).median,
       "the program as built", std::nullopt, "VmHWM at the first menu"},
      ratio_figure("start_up.static_runtime_ratio",
                   "start-up ratio, C++ runtime linked in / printf", paired(static_runtime, plain),
                   std::nullopt, "", std::nullopt,
                   "the program as make install STATIC_RUNTIME=ON builds it"),
      ratio_figure("start_up.static_over_shared_ratio",
                   "start-up ratio, C++ runtime linked in / as built",
                   paired(static_runtime, program), std::nullopt, "", std::nullopt, ""),
      ratio_figure("start_up.over_shared_runtime_floor",
                   "start-up ratio program / its shared-runtime floor",
                   paired(program, curses_shared), 1.0, "curses menu, shared C++ runtime",
                   kOverFloorGoal, "what the program itself adds"),
      ratio_figure("start_up.ratio", "start-up ratio program / printf", paired(program, plain), 1.0,
                   "the floor", std::nullopt, ""),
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
  const std::string start_bytes = program.output();
  figures.push_back(
      bytes_figure("bytes.first_menu", "bytes: first menu", menu, kFirstMenuBytesGoal));
  figures.back().note = first_menu_account(start_bytes);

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
                                 grid_meter.finish("move_grid", "the load"), kGridBytesGoal));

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

  program.wait_until_idle();
  StepMeter to_menu_meter(program, programs);
  program.send("\r");
  expect(program.wait_for(menu_shown), "the menu after the move");
  figures.push_back(
      bytes_figure("bytes.move_to_menu", "bytes: end of a move to the menu",
                   within_least(to_menu_meter.finish("move_to_menu", "the write-back"))));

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
                                 within_least(sort_meter.finish("sort_round", "the write-back"))));

  program.send("0");
  expect(program.wait_for([](const Picture& p) { return cursor_at(p, 14, 39); }), "the typed 0");
  program.wait_until_idle();
  const std::size_t exit_start = program.bytes_received();
  const double peak_kib = program.peak_kib();  // the exit only frees
  program.send("\r");
  program.wait_exit();
  dump_bytes(programs, "exit", program.output().substr(exit_start));
  // The exit's floor: the modes the start set given back, then the end picture on a screen
  // whose picture the program cannot know (the one the alternate screen hid), so from a clear.
  std::string given_back;
  const std::size_t exit_floor =
      give_back_bytes(kTerminalType, start_bytes, given_back) + bytes_from_clear(program.picture());
  figures.push_back({"bytes.exit", "bytes: the exit (Enter on choice 0 to the end)",
                     static_cast<double>(program.bytes_received() - exit_start), "bytes",
                     static_cast<double>(exit_floor),
                     "the floor: " + given_back + ", the end picture from a clear", kExitBytesGoal,
                     ""});
  figures.push_back({"memory.peak_rss_kib", "peak resident memory, whole session", peak_kib, "KiB",
                     std::nullopt, "", kPeakMemoryGoalKiB,
                     "VmHWM at the last menu, before the exit"});

  const auto mapped = [&libraries](std::string_view part) {
    return std::any_of(libraries.begin(), libraries.end(),
                       [part](const std::string& name) { return name.find(part) != name.npos; });
  };
  const bool print_library = mapped("cups");
  const bool csv_library = mapped("libcsv");
  std::ostringstream names;
  for (const std::string& name : libraries) names << (names.tellp() > 0 ? " " : "") << name;
  figures.push_back({"libraries.count_at_first_menu", "shared libraries at the first menu",
                     static_cast<double>(libraries.size()), "", std::nullopt, "", std::nullopt,
                     names.str()});
  figures.push_back({"libraries.print_library_loaded", "print library loaded without printing",
                     print_library ? 1.0 : 0.0, "", std::nullopt, "", 0.0,
                     print_library ? "yes" : "no"});
  figures.push_back({"libraries.csv_library_loaded", "CSV library loaded without a CSV import",
                     csv_library ? 1.0 : 0.0, "", std::nullopt, "", 0.0,
                     csv_library ? "yes" : "no"});
  return figures;
}

}  // namespace bench
