// Google Benchmark micro-benchmarks of the answer parser and the template writer, run in this
// process and handed back as figures rather than printed.
#pragma once

#include "bench/figures.h"

namespace bench {

// Registers the benchmarks; call once, after benchmark::Initialize().
void register_micro_benchmarks();

// Runs what is registered (filtered by --benchmark_filter) and returns one figure per benchmark:
// nanoseconds of real time per call.
Figures run_micro_benchmarks();

}  // namespace bench
