#!/usr/bin/env bash
# The style and static checks the code must pass: clang-format on every C++ file, clang-tidy
# (settings in .clang-tidy, narrowed for the tests in tests/.clang-tidy) on the program's sources,
# the tools, the tests and the benchmarks, with the build's compile_commands.json. The benchmarks
# are not part of that build, so their compile commands come from a tree of BUILD/lint-bench that
# is only configured, never built.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."

mapfile -t all_files < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${all_files[@]}"

mapfile -t sources < <(git ls-files 'src/*.cpp' 'tools/*.cpp' 'tests/*.cpp')
mapfile -t bench_sources < <(git ls-files 'bench/*.cpp')

# Configured on every run, so that a change to the benchmarks' CMake files reaches their compile
# commands; on a tree configured before, CMake redoes only what changed.
bench_build="$build/lint-bench"
cmake -S . -B "$bench_build" -G Ninja -DKORVENT_BENCH=ON -DKORVENT_TESTS=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$build/lint-bench.log" 2>&1 \
  || { cat "$build/lint-bench.log" >&2; exit 1; }

tidy() {
  local database=$1
  shift
  printf '%s\n' "$@" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$database" --quiet 2>&1 \
    | grep -E -A3 'warning:|error:' || true
}
findings=$(tidy "$build" "${sources[@]}")$(tidy "$bench_build" "${bench_sources[@]}")
if [ -n "$findings" ]; then
  echo "$findings"
  exit 1
fi
echo "lint: clean"
