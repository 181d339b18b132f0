#!/usr/bin/env bash
# `make fuzz`: builds the fuzz targets with clang, libFuzzer, ASan and UBSan in their own build
# directory, runs each for FUZZ_SECONDS (all at once), and prints one line per target:
#   NAME: N execs, K crashes
# New inputs go to BUILD/corpus/NAME (the seed corpus in tests/fuzz/corpus is only read); crashes
# and hangs go to BUILD/crashes/NAME/. The exit status is non-zero when any target crashed.
set -euo pipefail

build=${1:-build-fuzz}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
targets=(answer_number answer_text line_editor template_writer screen_writer session import_csv
  import_json)

# clang and its libFuzzer runtime, from the distribution's packages.
fuzzer_runtime() {
  local dir
  dir=$(clang++ --print-runtime-dir 2>/dev/null) || return 1
  [ -f "$dir/libclang_rt.fuzzer-x86_64.a" ] || [ -f "$dir/libclang_rt.fuzzer.a" ]
}
install_clang() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "clang with its libFuzzer runtime is missing; install clang and libclang-rt-dev" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  command -v clang++ >/dev/null || apt-get install -y --no-install-recommends clang
  local major
  major=$(clang++ -dumpversion | cut -d. -f1)
  fuzzer_runtime || apt-get install -y --no-install-recommends "libclang-rt-$major-dev"
}
if ! command -v clang++ >/dev/null || ! fuzzer_runtime; then install_clang; fi

cd "$root"
if [ ! -f "$build/build.ninja" ]; then
  mkdir -p "$build"
  # Asserts stay on (Debug); -O1 keeps the runs fast enough to be worth fuzzing.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-O1 -fsanitize=fuzzer-no-link" -DKORVENT_SANITIZE=ON -DKORVENT_FUZZ=ON \
    >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
fi
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

# Runs one target until its time is used up, starting again after a crash so that one fault
# does not end the session early; writes "execs crashes" to its summary file.
run_target() {
  local name=$1 end=$(( $(date +%s) + seconds )) execs=0 left log
  local corpus="$build/corpus/$name" crashes="$build/crashes/$name"
  mkdir -p "$corpus" "$crashes"
  local max_len=4096
  [ "$name" = session ] && max_len=20480
  while left=$(( end - $(date +%s) )); [ "$left" -gt 0 ]; do
    log="$build/fuzz-$name.log"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/tests/fuzz/fuzz_$name" "$corpus" "tests/fuzz/corpus/$name" \
      -max_total_time="$left" -max_len="$max_len" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$crashes/" >"$log" 2>&1 || true
    execs=$(( execs + $(grep -o 'number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0) ))
    cat "$log" >>"$build/fuzz-$name.all.log"
  done
  echo "$execs $(find "$crashes" -type f | wc -l)" >"$build/fuzz-$name.summary"
}

rm -f "$build"/fuzz-*.all.log
for name in "${targets[@]}"; do run_target "$name" & done
wait

failed=0
for name in "${targets[@]}"; do
  read -r execs crashes <"$build/fuzz-$name.summary"
  echo "$name: $execs execs, $crashes crashes"
  [ "$crashes" -eq 0 ] || failed=1
done
if [ "$failed" -ne 0 ]; then
  echo "crash inputs are in $build/crashes/; once fixed, copy each into tests/fuzz/corpus/NAME/" >&2
fi
exit "$failed"
