#!/usr/bin/env bash
# The style and static checks the code must pass: clang-format on every C++ file, clang-tidy
# (settings in .clang-tidy) on the program's sources, with the build's compile_commands.json.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."

mapfile -t all_files < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${all_files[@]}"

mapfile -t sources < <(git ls-files 'src/*.cpp' 'tools/*.cpp')
findings=$(printf '%s\n' "${sources[@]}" \
  | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>&1 | grep -E -A3 'warning:|error:' || true)
if [ -n "$findings" ]; then
  echo "$findings"
  exit 1
fi
echo "lint: clean"
