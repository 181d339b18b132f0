#!/usr/bin/env bash
# Checks of the installed program, one per argument: the manual page, --help, cmake --install
# into a DESTDIR, make install / uninstall, and the Debian package unpacked into a scratch root.
# The build folder must be built; ctest passes its paths in the environment.
set -euo pipefail

: "${KORVENT_SOURCE_DIR:?}" "${KORVENT_BUILD_DIR:?}" "${KORVENT_VERSION:?}" "${KORVENT_BINARY:?}"
CMAKE_COMMAND=${CMAKE_COMMAND:-cmake}
CPACK_COMMAND=${CPACK_COMMAND:-cpack}
manual_source=$KORVENT_SOURCE_DIR/docs/korvent-reorg.1

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvent-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The regular files under a folder, as paths relative to it, sorted.
files_under() {
  (cd "$1" && find . -type f -o -type l | sed 's|^\./|/|' | LC_ALL=C sort)
}

# The files of an install under PREFIX, exactly these and nothing else (but the files given
# after PREFIX, which were there before).
expect_installed_tree() {
  local root=$1 prefix=$2
  shift 2
  local expected actual
  expected=$(
    printf '%s\n' "$prefix/bin/korvent-reorg" "$prefix/share/doc/korvent-reorg/changelog.gz" \
      "$prefix/share/doc/korvent-reorg/copyright" "$prefix/share/man/man1/korvent-reorg.1.gz" "$@"
  )
  expected=$(LC_ALL=C sort <<<"$expected")
  actual=$(files_under "$root")
  [ "$actual" = "$expected" ] || fail "installed files under $root:
$actual
expected:
$expected"
  [ -x "$root$prefix/bin/korvent-reorg" ] || fail "$prefix/bin/korvent-reorg is not executable"
  gzip -dc "$root$prefix/share/man/man1/korvent-reorg.1.gz" | cmp -s - "$manual_source" ||
    fail "the installed manual page is not docs/korvent-reorg.1"
  expect_stripped "$root$prefix/bin/korvent-reorg"
  grep -qF 'Copyright (c) 2026 the korvent-reorg authors' \
    "$root$prefix/share/doc/korvent-reorg/copyright" || fail "the copyright file lacks the notice"
}

# Stripped as Debian strips: no symbol table, no debugging sections, no compiler notes.
expect_stripped() {
  local sections
  sections=$(readelf -W -S "$1" | awk '$1 == "[" { print $3; next } $1 ~ /^\[/ { print $2 }')
  ! grep -qxE '\.symtab|\.debug_.*|\.comment|\.note' <<<"$sections" ||
    fail "$1 is not stripped: $(grep -xE '\.symtab|\.debug_.*|\.comment|\.note' <<<"$sections" | tr '\n' ' ')"
}

# The program found at $1 starts outside the build folder and names its version.
expect_version_runs() {
  local program=$1 output status=0
  output=$(cd "$scratch" && "$program" --version 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "$program --version exited with $status: $output"
  case $output in
    *"$KORVENT_VERSION"*) ;;
    *) fail "$program --version does not name version $KORVENT_VERSION: $output" ;;
  esac
}

check_manual_page() {
  local warnings tool
  for tool in groff mandoc lexgrog; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/deps.sh test installs it)"
  done
  warnings=$(groff -ww -z -man "$manual_source" 2>&1) || fail "groff failed: $warnings"
  [ -z "$warnings" ] || fail "groff warns about the manual page:
$warnings"
  # Every level of mandoc's checks, style included (lines over 80 bytes, dates it cannot read).
  warnings=$(mandoc -T lint -W style "$manual_source" 2>&1) || fail "mandoc: $warnings"
  [ -z "$warnings" ] || fail "mandoc finds fault with the manual page:
$warnings"
  # The NAME line as apropos and whatis read it.
  warnings=$(lexgrog "$manual_source" 2>&1) || fail "lexgrog cannot read the NAME line: $warnings"
  grep -qF ': "korvent-reorg - ' <<<"$warnings" || fail "lexgrog reads: $warnings"

  # .TH names the program's own version and an ISO date.
  local title
  title=$(grep -m1 '^\.TH ' "$manual_source")
  [[ $title =~ ^\.TH\ KORVENT\\-REORG\ 1\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ \"korvent\\-reorg\ ([^\"]*)\"\  ]] ||
    fail "the .TH line lacks an ISO date or the version: $title"
  [ "${BASH_REMATCH[1]}" = "$KORVENT_VERSION" ] ||
    fail "the .TH line names version ${BASH_REMATCH[1]}, the program is $KORVENT_VERSION"

  # The texts a user meets must be explained where the user looks them up.
  local text
  for text in 'KORVENT.DIR not initialized.' 'KORVENT.DIR not found.' ' in line ' '*Break*' \
    '?Redo from start' 'Overflow' 'KORVENT.DIR not sorted' 'Device Timeout' 'Out of Paper' \
    'Device Fault' 'Device Unavailable' 'Disk full' 'Disk Write Protect' 'Disk not Ready' \
    'Disk Media Error' 'Too many files' 'Out of memory' '.SH EXIT STATUS' '.SH FILES' \
    '.SH EXAMPLES' '.SH OPTIONS' '.SH ENVIRONMENT' 'KORVENT.DIR\-journal' 'iconv \-f CP437' \
    '.B TERM' 'LC_ALL' 'LC_CTYPE' 'LANG' '.B CUPS_SERVER'; do
    grep -qF -- "$text" "$manual_source" || fail "the manual page does not mention \"$text\""
  done

  # The exit status of a signal from another process, the file names none and spool, the line
  # of a job in a stopped queue, and the empty directory file taken away again.
  local section
  section=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$manual_source")
  grep -qF '128' <<<"$section" && grep -qF 'SIGTERM gives 143' <<<"$section" ||
    fail "EXIT STATUS does not tell 128 + the signal's number"
  for text in '\-p ./none' 'waits in spool queue office: the queue is stopped' \
    'Generic Text\-Only Printer'; do
    grep -qF -- "$text" "$manual_source" || fail "the manual page does not mention \"$text\""
  done
  ! grep -qF 'stays behind' "$manual_source" || fail "the manual page says an empty file stays behind"
  for section in DESCRIPTION FILES; do
    sed -n "/^\.SH $section/,/^\.SH [A-Z]/p" "$manual_source" | grep -qE 'taken away|takes it' ||
      fail "$section does not say that an empty file the program made is taken away again"
  done
}

# --help is the short summary: it points to the manual page, and every option it names is
# documented there.
check_help_points_to_manual() {
  local output status=0 option
  output=$("$KORVENT_BINARY" --help 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "--help exited with $status: $output"
  grep -qE 'man korvent-reorg|korvent-reorg\(1\)' <<<"$output" ||
    fail "--help does not point to the manual page: $output"
  grep -qF -- '--printer' <<<"$output" || fail "--help does not name --printer: $output"
  # Every hyphen of an option is \- in the page, the ones inside its name too (--dry-run).
  while read -r option; do
    grep -qF -- "${option//-/\\-}" "$manual_source" ||
      fail "--help names $option, the manual page does not"
  done < <(grep -oE -- '--[a-z][a-z-]*' <<<"$output" | sort -u)
}

# --help and --version that cannot be written end with status 1 and say so on standard error.
check_output_errors() {
  local option output status
  for option in --help --version; do
    status=0
    output=$("$KORVENT_BINARY" "$option" 2>&1 >/dev/full) || status=$?
    [ "$status" -eq 1 ] || fail "$option >/dev/full exited with $status"
    grep -qF 'No space left on device' <<<"$output" || fail "$option >/dev/full said: $output"
  done
}

check_destdir_install() {
  local stage=$scratch/stage
  DESTDIR=$stage "$CMAKE_COMMAND" --install "$KORVENT_BUILD_DIR" --prefix /opt/korvent >/dev/null
  expect_installed_tree "$stage" /opt/korvent
  expect_version_runs "$stage/opt/korvent/bin/korvent-reorg"
}

# The Makefile's own targets, without building (-o build): install into a DESTDIR, then
# uninstall removes exactly those files and the folders the install made, keeps a folder that
# was there before, and a second uninstall says there is nothing to do.
check_make_install_uninstall() {
  local stage=$scratch/stage manifest=$scratch/installed-files.txt output status=0
  local -a make_args=(-s -C "$KORVENT_SOURCE_DIR" -o build "BUILD=$KORVENT_BUILD_DIR"
    "INSTALL_MANIFEST=$manifest")
  mkdir -p "$stage/usr/local/bin"
  touch "$stage/usr/local/bin/other-program"
  make "${make_args[@]}" install PREFIX=/usr/local "DESTDIR=$stage" >/dev/null
  expect_installed_tree "$stage" /usr/local /usr/local/bin/other-program
  [ "$(LC_ALL=C sort "$manifest")" = "$(files_under "$stage" | grep -v other-program | sed "s|^|$stage|")" ] ||
    fail "the install manifest does not list the installed files: $(cat "$manifest")"
  expect_stripped "$stage/usr/local/bin/korvent-reorg"
  # The build folder's program keeps its symbols and debugging sections for the tests.
  local sections
  sections=$(readelf -S "$KORVENT_BINARY")
  grep -q '\.debug_info' <<<"$sections" || fail "the built program lost its debugging sections"

  make "${make_args[@]}" uninstall >/dev/null
  [ "$(cd "$stage" && find . | LC_ALL=C sort | tr '\n' ' ')" = ". ./usr ./usr/local ./usr/local/bin ./usr/local/bin/other-program " ] ||
    fail "uninstall left or removed the wrong files or folders: $(cd "$stage" && find . | tr '\n' ' ')"
  [ ! -e "$manifest" ] || fail "uninstall kept its manifest"

  output=$(make "${make_args[@]}" uninstall 2>&1) || status=$?
  [ "$status" -ne 0 ] || fail "a second uninstall reported success"
  grep -q 'nothing to uninstall' <<<"$output" || fail "a second uninstall said: $output"

  # Into a DESTDIR that did not exist: uninstall leaves nothing behind, the DESTDIR included.
  make "${make_args[@]}" install PREFIX=/opt/k "DESTDIR=$scratch/fresh" >/dev/null
  make "${make_args[@]}" uninstall >/dev/null
  [ ! -e "$scratch/fresh" ] || fail "uninstall left: $(cd "$scratch/fresh" && find .)"
}

# make run's sample directory: made by the build's tool and initialised; make run's step keeps
# it as it is, make demo makes it afresh and drops the old one's journal.
check_make_demo() {
  local demo=$scratch/demo
  local -a make_args=(-s --no-print-directory -C "$KORVENT_SOURCE_DIR" -o build -o program "BUILD=$KORVENT_BUILD_DIR"
    "DEMO=$demo")
  make "${make_args[@]}" sample >/dev/null
  [ "$(stat -c %s "$demo/KORVENT.DIR")" = 8192 ] || fail "the sample directory is not 64 records"
  [ "$(head -c 10 "$demo/KORVENT.DIR")" = INITIALIII ] || fail "the sample directory has no marker"
  local fresh
  fresh=$(cat "$demo/KORVENT.DIR" | md5sum)
  echo kept >>"$demo/KORVENT.DIR"
  make "${make_args[@]}" sample >/dev/null
  [ "$(tail -c 5 "$demo/KORVENT.DIR")" = "kept" ] || fail "make run's sample step made it again"
  touch "$demo/KORVENT.DIR-journal"
  make "${make_args[@]}" demo >/dev/null
  [ "$(md5sum <"$demo/KORVENT.DIR")" = "$fresh" ] || fail "make demo did not make a fresh sample"
  [ ! -e "$demo/KORVENT.DIR-journal" ] || fail "make demo kept the old sample's journal"
  [ "$(ls "$demo")" = KORVENT.DIR ] || fail "make demo left: $(ls "$demo")"

  # make run prints into the demo's own file, and a printer named in ARGS comes later and wins.
  local line
  line=$(make "${make_args[@]}" -n -o deps-run -o sample run ARGS='-p none' | tail -n 1)
  [[ "$line" == *"/korvent-reorg --printer=$demo/listing.prn -p none" ]] ||
    fail "make run starts: $line"
}

# The package as cpack makes it for make package, every file dated by SOURCE_DATE_EPOCH.
readonly source_date_epoch=1798000000
build_package() {
  local packages=$1 deb
  SOURCE_DATE_EPOCH=$source_date_epoch "$CPACK_COMMAND" --config "$KORVENT_BUILD_DIR/CPackConfig.cmake" \
    -B "$packages" >"$packages.log" 2>&1 || fail "cpack failed: $(cat "$packages.log")"
  deb=$(find "$packages" -maxdepth 1 -name '*.deb')
  if [ -z "$deb" ] || [ "$(wc -l <<<"$deb")" -ne 1 ]; then
    fail "cpack made not one .deb: $deb"
  fi
  echo "$deb"
}

check_debian_package() {
  local root=$scratch/root deb depends maintainer
  deb=$(build_package "$scratch/packages")

  [ "$(dpkg-deb -f "$deb" Package)" = korvent-reorg ] || fail "package name"
  [ "$(dpkg-deb -f "$deb" Version)" = "$KORVENT_VERSION" ] || fail "package version"
  maintainer=$(dpkg-deb -f "$deb" Maintainer)
  [[ $maintainer =~ ^korvent-reorg\ [^\<]*\<[^@\>]+@[^\>]+\>$ ]] || fail "maintainer: $maintainer"
  [[ ! $maintainer =~ \.(example|invalid|test|localhost)\>|example\.(com|org|net) ]] ||
    fail "the maintainer address is not a real one: $maintainer"
  depends=$(dpkg-deb -f "$deb" Depends)
  local library
  # The package depends on exactly what the program links, the shared C++ runtime among them, as
  # dpkg-shlibdeps works it out, and on the CSV library, which the CSV import loads.
  for library in libc6 libcsv3 libncursesw6 libtinfo6 libstdc++6 libgcc-s1; do
    tr ',|' '\n' <<<"$depends" | awk '{ print $1 }' | grep -qxF -- "$library" ||
      fail "the package does not depend on $library: $depends"
  done
  grep -q libcups2 <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "libcups2 not recommended"

  dpkg-deb -x "$deb" "$root"
  expect_installed_tree "$root" /usr
  expect_version_runs "$root/usr/bin/korvent-reorg"
  local program=$root/usr/bin/korvent-reorg
  # Captured first: grep -q would stop reading early, and pipefail count that as a failure.
  local dynamic segments header symbols
  dynamic=$(readelf -d "$program") segments=$(readelf -l "$program") header=$(readelf -h "$program")
  symbols=$(nm -D "$program")
  grep -qE 'NEEDED.*libstdc\+\+' <<<"$dynamic" || fail "the program does not load the shared libstdc++"
  ! grep -qE 'NEEDED.*libcsv' <<<"$dynamic" || fail "the program links the CSV library, which only a CSV import loads"
  grep -qE '\(FLAGS\).*BIND_NOW' <<<"$dynamic" || fail "the program is not bound at start"
  grep -q GNU_RELRO <<<"$segments" || fail "the program has no read-only relocations"
  grep -q 'DYN (Position-Independent Executable' <<<"$header" || fail "the program is not PIE"
  grep -q __stack_chk_fail <<<"$symbols" || fail "the program has no stack protector"

  # The copyright file in the machine-readable format, the licence's text from LICENSE.
  local copyright=$root/usr/share/doc/korvent-reorg/copyright
  head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not machine-readable: $(head -1 "$copyright")"
  # The text below the second "License: Expat", the stand-alone licence paragraph.
  awk 'text { print } /^License: Expat$/ && ++seen == 2 { text = 1 }' "$copyright" |
    sed 's/^ //; s/^\.$//' |
    cmp -s - <(tail -n +3 "$KORVENT_SOURCE_DIR/LICENSE") || fail "the copyright file's licence is not LICENSE"
  # The change log's newest entry is this version.
  local changelog
  changelog=$(gzip -dc "$root/usr/share/doc/korvent-reorg/changelog.gz")
  [[ $changelog == "korvent-reorg ($KORVENT_VERSION) "* ]] ||
    fail "the change log does not begin with $KORVENT_VERSION"

  # Reproducible: every file carries SOURCE_DATE_EPOCH, and a second package is the same bytes.
  local dates
  dates=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time | awk '{ print $4 " " $5 }' | sort -u)
  [ "$dates" = "$(date -u -d "@$source_date_epoch" '+%Y-%m-%d %H:%M:%S')" ] ||
    fail "the package's files are not dated by SOURCE_DATE_EPOCH: $dates"
  cmp -s "$deb" "$(build_package "$scratch/again")" || fail "two packages of the same build differ"
}

# A build with the C++ runtime linked in, as make install STATIC_RUNTIME=ON makes it, is never
# packaged: cpack refuses it.
check_static_runtime_not_packaged() {
  local build=$scratch/static
  CXXFLAGS= "$CMAKE_COMMAND" -S "$KORVENT_SOURCE_DIR" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKORVENT_TESTS=OFF -DKORVENT_STATIC_RUNTIME=ON >"$build.log" 2>&1 || fail "configure: $(cat "$build.log")"
  local output
  if output=$("$CPACK_COMMAND" --config "$build/CPackConfig.cmake" -B "$scratch/static-packages" 2>&1); then
    fail "cpack packaged a build with the C++ runtime linked in"
  fi
  grep -qF 'KORVENT_STATIC_RUNTIME=ON' <<<"$output" || fail "cpack's refusal does not say why: $output"
  [ -z "$(find "$scratch/static-packages" -name '*.deb' 2>/dev/null)" ] || fail "a .deb was left"
}

# A distribution builds with its own flags: its choice of _FORTIFY_SOURCE stands alone (no second
# definition, which -Werror would turn into a failed build), the rest of the hardening is added,
# and warnings do not fail its build; the project's own builds keep -Werror, and can drop it.
check_distribution_flags() {
  local build=$scratch/distribution
  CXXFLAGS="-O2 -D_FORTIFY_SOURCE=3" "$CMAKE_COMMAND" -S "$KORVENT_SOURCE_DIR" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=None -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DKORVENT_TESTS=OFF \
    >"$build.log" 2>&1 || fail "configure with distribution flags: $(cat "$build.log")"
  local command
  command=$(grep -E '"command": .*src/posix/posix_disk\.cpp"' "$build/compile_commands.json" | head -n 1)
  [ -n "$command" ] || fail "no compile command for posix_disk.cpp"
  grep -qF -- '-D_FORTIFY_SOURCE=3' <<<"$command" || fail "the distribution's fortify level is lost: $command"
  ! grep -qF -- '-D_FORTIFY_SOURCE=2' <<<"$command" || fail "fortify defined twice: $command"
  grep -qF -- '-fstack-protector-strong' <<<"$command" || fail "no stack protector added: $command"
  ! grep -qE -- '-Werror( |")' <<<"$command" || fail "warnings are errors in a distribution build: $command"
  # Two translation units that use the fortified functions build cleanly, warnings made errors.
  "$CMAKE_COMMAND" -S "$KORVENT_SOURCE_DIR" -B "$build" -DKORVENT_WERROR=ON >/dev/null 2>&1 ||
    fail "reconfigure with -Werror"
  ninja -C "$build" src/posix/CMakeFiles/korvent_posix.dir/posix_disk.cpp.o \
    CMakeFiles/korvent-reorg.dir/src/main.cpp.o >"$build.log" 2>&1 ||
    fail "the distribution flags do not build: $(tail -n 20 "$build.log")"

  if [ -f "$KORVENT_BUILD_DIR/compile_commands.json" ]; then
    local project
    project=$(grep -E '"command": .*src/main\.cpp"' "$KORVENT_BUILD_DIR/compile_commands.json" | head -n 1)
    grep -qE -- '-Werror( |")' <<<"$project" || fail "the project's own build lost -Werror: $project"
  fi
  "$CMAKE_COMMAND" -S "$KORVENT_SOURCE_DIR" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DKORVENT_WERROR=OFF >/dev/null 2>&1 || fail "reconfigure without -Werror"
  command=$(grep -E '"command": .*src/main\.cpp"' "$build/compile_commands.json" | head -n 1)
  ! grep -qE -- '-Werror( |")' <<<"$command" || fail "KORVENT_WERROR=OFF keeps -Werror: $command"
}

# The distribution builds its packages with its own g++: a build with that compiler is the real
# package, and lintian finds nothing to say about it at any level. Another compiler (clang, an
# older g++) leaves information tags that are its own and no fault of the package (its
# fortification or the spellings in its generated code), so only errors, warnings and the finer
# levels count there. Nothing is overridden either way; the program is built with fortification.
built_with_distribution_compiler() {
  local ours theirs
  ours=$(realpath -e "$KORVENT_CXX_COMPILER" 2>/dev/null) || return 1
  theirs=$(realpath -e "$(command -v g++)" 2>/dev/null) || return 1
  [ "$ours" = "$theirs" ]
}

check_lintian() {
  command -v lintian >/dev/null || fail "lintian is not installed (tools/deps.sh test installs it)"
  : "${KORVENT_CXX_COMPILER:?}"
  local deb output overridden counted
  deb=$(build_package "$scratch/packages")
  output=$(lintian --pedantic --display-info --display-experimental "$deb" 2>/dev/null) ||
    fail "lintian failed: $output"
  counted=$output
  built_with_distribution_compiler || counted=$(grep -v '^I: ' <<<"$output" || true)
  [ -z "$counted" ] || fail "lintian says:
$counted"
  overridden=$(lintian --pedantic --display-info --display-experimental --show-overrides "$deb" \
    2>/dev/null | sed -n 's/^O: korvent-reorg: \([^ ]*\).*/\1/p' | sort -u)
  [ -z "$overridden" ] || fail "overridden tags: $overridden"
  # The project's own level or the one a distribution's flags chose.
  local commands=$KORVENT_BUILD_DIR/compile_commands.json
  [ -f "$commands" ] || commands=$KORVENT_BUILD_DIR/build.ninja
  [ -f "$commands" ] ||
    fail "neither compile_commands.json nor build.ninja in $KORVENT_BUILD_DIR tells how the program is built"
  grep -qE -- '-D_FORTIFY_SOURCE=[1-9]' "$commands" ||
    fail "the program is not built with -D_FORTIFY_SOURCE"
}

case ${1:-} in
  manual_page | help_points_to_manual | output_errors | destdir_install | make_install_uninstall | \
    make_demo | debian_package | lintian | static_runtime_not_packaged | distribution_flags)
    "check_$1"
    ;;
  *)
    fail "usage: $0 CHECK (one of the check_ functions above, without check_)"
    ;;
esac
echo "ok: $1"
