// The hot little routines of the dialogue and the grid: whole-number and text answers as typed
// at the prompts, and the four template writes of one grid line.
#include "bench/micro_benchmarks.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "answers/answer_parser.h"
#include "output/line_sink.h"
#include "output/output.h"

namespace bench {
namespace {

// The name becomes the part after the slash in the registered benchmark name, and so part of the
// figure's key: "selection" ends up as "micro.parse_number_answer/selection".
struct TypedAnswer {
  const char* name;
  std::string_view typed;
};

constexpr TypedAnswer kNumberAnswers[] = {
    {"selection", "3"},       {"blanks_and_fraction", "  1 2.5  "},
    {"exponent", "-1.25E+2"}, {"hexadecimal", "&HFFFF"},
    {"overflow", "32768"},    {"redo", "12abc"},
};

constexpr TypedAnswer kTextAnswers[] = {
    {"yes", "y"},
    {"blanks_around", "   Y   "},
    {"quoted_with_comma", "  \"yes, sure\"  "},
    {"up_to_comma", "yes, sure"},
};

// A line destination that keeps nothing, so the writer alone is measured.
class DiscardingSink final : public console::LineSink {
 public:
  int width() const override { return 80; }
  int used() const override { return used_; }
  void put(std::uint8_t ch) override {
    // Keeps the compiler from dropping the writer's work on a byte nobody reads.
    benchmark::DoNotOptimize(ch);
    // The column stays within 0 to 79: a put at 79 wraps to 0, so used() never reaches width().
    used_ = used_ + 1 < 80 ? used_ + 1 : 0;
  }
  void line_end() override { used_ = 0; }

 private:
  int used_ = 0;
};

void parse_number(benchmark::State& state, std::string_view typed) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(console::parse_number_answer(typed));
  }
}

void parse_text(benchmark::State& state, std::string_view typed) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(console::parse_text_answer(typed));
  }
}

// One grid line of the move: four cells, each an entry number and the name's first 16 characters.
void write_grid_line(benchmark::State& state) {
  // The sink and the name are built before the loop, so their cost is not timed.
  DiscardingSink sink;
  const std::string name = "Bulletin Board of the Northern Valley   ";
  for (auto _ : state) {
    // The first cell's template has no leading blank. By their lengths the four templates fill 19
    // + 3 * 20 = 79 columns, one less than the sink's width.
    console::write_template(sink, "## \\              \\",
                            {std::int16_t{7}, std::string_view(name)});
    for (std::int16_t entry : {std::int16_t{22}, std::int16_t{37}, std::int16_t{52}}) {
      console::write_template(sink, " ## \\              \\", {entry, std::string_view(name)});
    }
    // Puts the column back to 0, so that each pass starts from the same state.
    sink.line_end();
  }
}

class CollectingReporter final : public benchmark::BenchmarkReporter {
 public:
  explicit CollectingReporter(Figures& figures) : figures_(figures) {}
  // Returning false here would make the library skip the benchmarks.
  bool ReportContext(const Context& /*context*/) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // The adjusted time is per iteration, in the run's own unit, and the multiplier is that
      // unit's count per second. A run of 2.5 microseconds gives 2.5 * (1e9 / 1e6) = 2500 ns.
      const double ns =
          run.GetAdjustedRealTime() * (1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit));
      figures_.push_back({"micro." + run.benchmark_name(), "micro: " + run.benchmark_name(), ns,
                          "ns/call", std::nullopt, "", std::nullopt,
                          std::to_string(run.iterations) + " iterations"});
    }
  }

 private:
  // Not owned: the list must outlive the reporter, which is why run_micro_benchmarks() declares it
  // first.
  Figures& figures_;
};

}  // namespace

void register_micro_benchmarks() {
  for (const TypedAnswer& answer : kNumberAnswers) {
    // The typed text is a view of a string literal, so it is still valid when the benchmark runs,
    // long after this loop.
    benchmark::RegisterBenchmark((std::string("parse_number_answer/") + answer.name).c_str(),
                                 parse_number, answer.typed);
  }
  for (const TypedAnswer& answer : kTextAnswers) {
    benchmark::RegisterBenchmark((std::string("parse_text_answer/") + answer.name).c_str(),
                                 parse_text, answer.typed);
  }
  benchmark::RegisterBenchmark("write_template/grid_line", write_grid_line);
}

Figures run_micro_benchmarks() {
  Figures figures;
  CollectingReporter reporter(figures);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return figures;
}

}  // namespace bench
