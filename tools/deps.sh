#!/usr/bin/env bash
# Installs the Debian packages a make target needs, and only those that are missing.
#   tools/deps.sh run        building and running the program (make run, make build, make install)
#   tools/deps.sh package    the above, and what make package needs
#   tools/deps.sh test       all of the above, and what the tests, lint, bench and fuzz need
# As root it runs apt-get; otherwise it prints the exact command and stops.
set -euo pipefail

# The compiler and build tools, the curses library, the print spool's header (the spool
# library itself is loaded only when a listing goes to the spool), the JSON library of the
# exports and the import (header only: nothing of it is needed to run the program), and the
# import's CSV reader (its header; the library, libcsv3, which comes with it, is loaded when a
# CSV import starts).
run_packages=(
  g++ cmake ninja-build make pkg-config
  libncurses-dev
  libcups2-dev
  nlohmann-json3-dev
  libcsv-dev
)
# dpkg-shlibdeps and file(1) work out the package's dependencies; git gives the time of the last
# commit, which every file in the package carries.
package_packages=(
  dpkg-dev file git
)
# Lint, the test frameworks, the terminal emulator library of the end-to-end tests, tmux, strace
# and the print scheduler the tests print through, the manual page checkers and lintian;
# valgrind counts the instructions of make bench.
test_packages=(
  clang clang-tidy clang-format libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev
  libbenchmark-dev
  libvterm-dev
  tmux
  strace btrfs-progs valgrind
  cups cups-client cups-filters poppler-utils
  groff-base mandoc man-db
  lintian
)

packages=()
for list in "${@:-test}"; do
  case $list in
    run) packages+=("${run_packages[@]}") ;;
    package) packages+=("${run_packages[@]}" "${package_packages[@]}") ;;
    test) packages+=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
    *)
      echo "usage: $0 [run|package|test]..." >&2
      exit 2
      ;;
  esac
done

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    case " ${missing[*]} " in
      *" $pkg "*) ;;
      *) missing+=("$pkg") ;;
    esac
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages; install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
