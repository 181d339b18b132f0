// make bench: runs every measurement, prints the table and writes the JSON file.
//   korvent-bench [--json=PATH] [--runs=N] [--dump=FOLDER] [--program=PATH] [--start-up-only]
//                 [--benchmark_...]
// --json defaults to build/bench.json, where make bench writes it.
// --dump saves the bytes each measured step sent to the terminal, one file per step; --program
// measures another build of the program (a trial of a change) against the same yardsticks;
// --start-up-only measures the start-up alone, for quick trials.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "bench/instructions.h"
#include "bench/micro_benchmarks.h"
#include "bench/report.h"
#include "bench/session_figures.h"
#include "support/temp_folder.h"

namespace {

constexpr int kDefaultStartUpRuns = 100;

struct Options {
  std::filesystem::path json = "build/bench.json";
  int runs = kDefaultStartUpRuns;
  std::filesystem::path dump;
  std::string program = KORVENT_PROGRAM;
  bool start_up_only = false;
};

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("--json=")) options.json = std::string(argument.substr(7));
    if (argument.starts_with("--runs=")) options.runs = std::atoi(argv[i] + 7);
    if (argument.starts_with("--dump=")) options.dump = std::string(argument.substr(7));
    if (argument.starts_with("--program=")) options.program = std::string(argument.substr(10));
    if (argument == "--start-up-only") options.start_up_only = true;
  }
  if (options.runs < 20) options.runs = 20;  // a median of fewer says little on a noisy machine
  return options;
}

void append(bench::Figures& to, const bench::Figures& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const Options options = parse_options(argc, argv);
  const testing_support::TempFolder scratch("korvent-bench");
  const bench::Programs programs{options.program,
                                 KORVENT_PLAIN_MENU,
                                 KORVENT_CURSES_ECHO,
                                 KORVENT_CURSES_SHARED_RUNTIME,
                                 KORVENT_STATIC_RUNTIME_PROGRAM,
                                 KORVENT_SAMPLE_TOOL,
                                 scratch.path(),
                                 options.dump};
  bench::Figures figures;
  std::vector<std::string> libraries;
  int status = 0;
  try {
    std::cerr << "start-up (" << options.runs << " rounds)...\n";
    append(figures, bench::measure_start_up(programs, options.runs));
    if (options.start_up_only) {
      bench::print_table(std::cout, figures);
      return 0;
    }
    std::cerr << "session: bytes, memory, libraries...\n";
    append(figures, bench::measure_session(programs, libraries));
    std::cerr << "instructions under callgrind...\n";
    const bench::Figures instructions = bench::measure_instructions(programs);
    if (instructions.empty()) std::cerr << "valgrind is not installed: instructions not counted\n";
    append(figures, instructions);
    std::cerr << "disk calls under strace...\n";
    const bench::Figures disk = bench::measure_disk_calls(programs);
    if (disk.empty()) std::cerr << "strace is not installed: disk calls not measured\n";
    append(figures, disk);
    std::cerr << "micro-benchmarks...\n";
    bench::register_micro_benchmarks();
    append(figures, bench::run_micro_benchmarks());
    bench::print_table(std::cout, figures);
    if (options.json.has_parent_path())
      std::filesystem::create_directories(options.json.parent_path());
    bench::write_json(options.json, figures, libraries);
    std::cout << "\nwritten: " << options.json.string() << '\n';
  } catch (const std::exception& failure) {
    std::cerr << "korvent-bench: " << failure.what() << '\n';
    status = 1;
  }
  return status;
}
