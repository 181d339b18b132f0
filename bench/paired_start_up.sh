#!/usr/bin/env bash
# A check of the benchmark's start-up ratio with a clock that is not its own: the program and
# its floor (the curses menu on the shared C++ runtime) are each started STARTS times in a row by
# bench-start-once, the two batches in turn for ROUNDS rounds, each batch timed from this shell;
# the ratio is taken within each round and the median printed with its quartiles.
#
#   bench/paired_start_up.sh [BUILD] [ROUNDS] [STARTS] [JSON]   (default build-release 40 40)
#
# Given the JSON make bench wrote, it also says how far the two ratios lie apart.
#
# Each start is ended at its first picture, as make bench's row ends it.
set -euo pipefail

build=${1:-build-release}
rounds=${2:-40}
starts=${3:-40}
json=${4:-}
[[ -z $json ]] || json=$(realpath "$json")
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
  a=$(batch "$once" -n "$starts" '\e[4 q' "$program")
  b=$(batch "$once" -n "$starts" 'Enter Selection: ' "$floor")
  ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", a / b }')")
done
outside=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END {
  printf "%.3f %.3f %.3f", r[int((NR + 1) / 2)], r[int((NR + 3) / 4)], r[int((3 * NR + 3) / 4)] }')
read -r median low high <<<"$outside"
echo "start-up ratio program / its shared-runtime floor, paired from outside: $median x" \
  "(quartiles $low-$high; $rounds rounds of $starts starts each)"
if [[ -n $json && -r $json ]]; then
  # The table's figure, as make bench wrote it.
  table=$(grep -o '"start_up.over_shared_runtime_floor": {[^}]*"value": [0-9.]*' "$json" |
    sed 's/.*"value": //')
  [[ -z $table ]] || awk -v a="$median" -v b="$table" 'BEGIN {
    d = (a > b ? a / b : b / a) - 1
    printf "the table'"'"'s %.3f x and this %.3f x lie %.1f%% apart\n", b, a, 100 * d }'
fi
