#!/usr/bin/env bash
# Runs every test of one build folder through ctest and prints what a contributor reads: each
# failing test on a line of its own followed by its output, how far the run has got, and ctest's
# summary. On a terminal the progress is one line that rewrites itself (ctest's own); elsewhere
# (a log, the CI) the passing and skipped tests are left out and a short line tells the count at
# every tenth of the run. GoogleTest prints only a test's failures (GTEST_BRIEF).
#   tools/run_tests.sh BUILD [ctest options...]
set -uo pipefail
build=${1:?usage: run_tests.sh BUILD [ctest options...]}
shift
cd "$build" || exit 1
export GTEST_BRIEF=1

if [ -t 1 ]; then
  exec ctest --output-on-failure --progress "$@"
fi

# ctest's result line: " 12/661 Test #203: Suite.Name/Case .......   Passed    0.01 sec".
result='^ *([0-9]+)/([0-9]+) Test +#[0-9]+: '
# The dots that pad a name to the longest one, and the blanks around them.
padded='^(.*[^. ]) ?\.{3,} *(.*)$'
ctest --output-on-failure "$@" 2>&1 | {
  done_count=0
  failed=0
  next_tenth=1
  while IFS= read -r line; do
    [[ $line =~ ^\ *Start\ +[0-9]+:\  ]] && continue
    if [[ $line =~ $result ]]; then
      done_count=${BASH_REMATCH[1]}
      total=${BASH_REMATCH[2]}
      if [[ $line != *" Passed "* && $line != *"***Skipped"* ]]; then
        failed=$((failed + 1))
        [[ $line =~ $padded ]] && line="${BASH_REMATCH[1]}  ${BASH_REMATCH[2]}"
        printf '%s\n' "$line"
      fi
      if ((done_count * 10 >= next_tenth * total)); then
        printf 'tests: %d of %d run, %d failed\n' "$done_count" "$total" "$failed"
        next_tenth=$((done_count * 10 / total + 1))
      fi
      continue
    fi
    printf '%s\n' "$line"
  done
}
exit "${PIPESTATUS[0]}"
