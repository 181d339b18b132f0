#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that are missing.
# As root it runs apt-get; otherwise it prints the exact command and stops.
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config git
  clang clang-tidy clang-format libclang-rt-14-dev
  libncurses-dev
  googletest libgtest-dev libgmock-dev
  libbenchmark-dev
  libvterm-dev
  tmux
  strace btrfs-progs
  libcups2-dev cups cups-client
  groff-base dpkg-dev file
  cups-filters poppler-utils
)

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages; install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
