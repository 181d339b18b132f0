#!/usr/bin/env bash
# A check of the benchmark's start-up ratio with a clock that is not its own: the program and
# its floor (the curses menu on the shared C++ runtime) are each started STARTS times in a row by
# bench-start-once, the two batches in turn for ROUNDS rounds, each batch timed from this shell;
# the ratio is taken within each round and the median printed with its quartiles.
#
#   bench/paired_start_up.sh [BUILD] [ROUNDS] [STARTS]     (default build-release 20 40)
#
# Each start here also types the key that ends the program and waits for its end, so the figure
# covers the way out too; make bench's row stops at the first picture.
set -euo pipefail

build=${1:-build-release}
rounds=${2:-20}
starts=${3:-40}
once="$build/bench/bench-start-once"
program="$build/korvent-reorg"
floor="$build/bench/bench-curses-echo-shared-runtime"
for tool in "$once" "$program" "$floor" "$build/tools/make-sample-directory"; do
  [[ -x $tool ]] || { echo "paired_start_up: $tool is missing: run make bench first" >&2; exit 1; }
done

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$build/tools/make-sample-directory" "$folder/KORVENT.DIR"
once=$(realpath "$once")
program=$(realpath "$program")
floor=$(realpath "$floor")
cd "$folder"

# Microseconds one batch of starts takes, from bash's own clock.
batch() {
  local begin=$EPOCHREALTIME
  "$@" >/dev/null
  local end=$EPOCHREALTIME
  echo $((${end/./} - ${begin/./}))
}

ratios=()
for ((round = 0; round < rounds; ++round)); do
  a=$(batch "$once" -n "$starts" '\e[4 q' '0\r' "$program")
  b=$(batch "$once" -n "$starts" 'Enter Selection: ' '\r' "$floor")
  ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", a / b }')")
done
printf '%s\n' "${ratios[@]}" | sort -n | awk -v starts="$starts" '
  { r[NR] = $1 }
  END {
    printf "start-up ratio program / its shared-runtime floor, paired from outside: %.3f x", r[int((NR + 1) / 2)]
    printf " (quartiles %.3f-%.3f; %d rounds of %d starts each)\n", r[int((NR + 3) / 4)], r[int((3 * NR + 3) / 4)], NR, starts
  }'
