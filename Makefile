# Front door of the build: CMake + Ninja underneath.
#   make run [ARGS='...']  installs what building and running need, builds the program and the
#                          sample tool, and starts the program on demo/KORVENT.DIR, printing
#                          into demo/listing.prn unless ARGS names another printer
#   make demo              a fresh sample demo/KORVENT.DIR (the old one is replaced)
#   make test              installs the rest, builds everything, runs every test, then again
#                          under ASan + UBSan; each failing test is printed with its output,
#                          then a summary (tools/run_tests.sh)
#   make install [PREFIX=/usr/local] [DESTDIR=] [STATIC_RUNTIME=ON], make uninstall,
#   make package (a .deb, always with the shared C++ runtime)

BUILD      ?= build
DEMO       ?= demo
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
BENCH_BUILD ?= build-release
CMAKE_FLAGS ?=
STATIC_RUNTIME ?=
ARGS       ?=
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
DESTDIR    ?=
# What the last make install put in place, DESTDIR included, for make uninstall. CMake's own
# install_manifest.txt leaves DESTDIR out and is rewritten by every install, make package's too.
INSTALL_MANIFEST ?= $(BUILD)/installed-files.txt
# The folders that make install made, deepest last; make uninstall removes those left empty.
INSTALL_FOLDERS ?= $(INSTALL_MANIFEST:.txt=-folders.txt)
# Every file of the package carries the time of the last commit, so that the same source gives
# the same package; a SOURCE_DATE_EPOCH from outside wins.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)

.PHONY: all deps deps-run deps-package build program tests-configured run test test-plain \
	test-asan lint demo sample clean install uninstall package fuzz bench

all: build

deps:
	@bash tools/deps.sh test

deps-run:
	@bash tools/deps.sh run

deps-package:
	@bash tools/deps.sh package

# A first configuration leaves the tests out, so that building and running need nothing of
# theirs; the test targets switch them on (tests-configured).
$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DKORVENT_TESTS=OFF $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and the sample tool.
program: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target korvent-reorg make-sample-directory

tests-configured: $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -DKORVENT_TESTS=ON $(CMAKE_FLAGS) >/dev/null

# make run's sample directory, made the first time; make demo makes it afresh.
sample: program
	@test -f $(DEMO)/KORVENT.DIR || $(BUILD)/tools/make-sample-directory $(DEMO)/KORVENT.DIR

# The old sample's write-back journal goes with it: it belongs to the old file, not the new one.
demo: program
	@mkdir -p $(DEMO)
	@rm -f $(DEMO)/KORVENT.DIR.new
	$(BUILD)/tools/make-sample-directory $(DEMO)/KORVENT.DIR.new
	@rm -f $(DEMO)/KORVENT.DIR-journal
	@mv -f $(DEMO)/KORVENT.DIR.new $(DEMO)/KORVENT.DIR

# A newcomer's machine seldom has a printer, and the listing without one ends the program: the
# demo prints into a file of its own folder. A printer that ARGS names comes later and wins.
run: deps-run program sample
	cd $(DEMO) && $(abspath $(BUILD))/korvent-reorg --printer=$(abspath $(DEMO))/listing.prn $(ARGS)

test: deps
	$(MAKE) test-plain
	$(MAKE) lint
	$(MAKE) test-asan

# clang-format and clang-tidy, warnings as errors.
lint: tests-configured
	cmake --build $(BUILD) -j $(JOBS)
	@bash tools/lint.sh $(BUILD)

test-plain: tests-configured
	cmake --build $(BUILD) -j $(JOBS)
	@bash tools/run_tests.sh $(BUILD) -j $(JOBS) --timeout 300

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVENT_SANITIZE=ON $(CMAKE_FLAGS)

test-asan: $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		bash tools/run_tests.sh $(ASAN_BUILD) -j $(JOBS) --timeout 600

# The stripped program into $(DESTDIR)$(PREFIX)/bin, the manual page into .../share/man/man1,
# the copyright and change log into .../share/doc/korvent-reorg. A trial install into the build
# folder first tells which folders the real one is about to make. STATIC_RUNTIME=ON links the
# C++ runtime into the program (it starts a little sooner), =OFF shares it again.
install: $(BUILD)/build.ninja
	$(if $(STATIC_RUNTIME),cmake -S . -B $(BUILD) -DKORVENT_STATIC_RUNTIME=$(STATIC_RUNTIME) >/dev/null)
	cmake --build $(BUILD) -j $(JOBS)
	@rm -rf $(BUILD)/install-trial
	@DESTDIR="$(abspath $(BUILD))/install-trial" cmake --install $(BUILD) --prefix "$(PREFIX)" >/dev/null
	@(cd $(BUILD)/install-trial && find . -type d | LC_ALL=C sort) | while IFS= read -r folder; do \
		target="$(DESTDIR)$${folder#.}"; [ -d "$${target:-/}" ] || printf '%s\n' "$$target"; \
	done > $(INSTALL_FOLDERS)
	@rm -rf $(BUILD)/install-trial
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	@while IFS= read -r file || [ -n "$$file" ]; do printf '%s%s\n' "$(DESTDIR)" "$$file"; done \
		< $(BUILD)/install_manifest.txt > $(INSTALL_MANIFEST)
	@# Left behind by sudo make install, it would be root's and stop the next install as a user.
	@rm -f $(BUILD)/install_manifest.txt

uninstall:
	@test -f $(INSTALL_MANIFEST) || { echo "nothing to uninstall: no $(INSTALL_MANIFEST) (run make install first)" >&2; exit 1; }
	@while IFS= read -r file || [ -n "$$file" ]; do rm -fv -- "$$file"; done < $(INSTALL_MANIFEST)
	@if [ -f $(INSTALL_FOLDERS) ]; then LC_ALL=C sort -r $(INSTALL_FOLDERS) | \
		while IFS= read -r folder; do \
			if rmdir -- "$$folder" 2>/dev/null; then echo "removed folder '$$folder'"; fi; done; fi
	rm -f $(INSTALL_MANIFEST) $(INSTALL_FOLDERS)

# A Debian package of the same install, under /usr: $(BUILD)/korvent-reorg_VERSION_ARCH.deb.
package: deps-package $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -DKORVENT_STATIC_RUNTIME=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && $(if $(SOURCE_DATE_EPOCH),SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH)) cpack --config CPackConfig.cmake

# Release build of bench/: prints one table and writes $(BUILD)/bench.json, then checks the
# start-up ratio with the shell's clock (bench/paired_start_up.sh). Goals are reported, never
# asserted.
$(BENCH_BUILD)/build.ninja:
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVENT_BENCH=ON -DKORVENT_TESTS=OFF $(CMAKE_FLAGS)

bench: deps $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target korvent-bench
	@mkdir -p $(BUILD)
	$(BENCH_BUILD)/bench/korvent-bench --json=$(BUILD)/bench.json
	@bash bench/paired_start_up.sh $(BENCH_BUILD) 40 40 $(BUILD)/bench.json

# Builds the fuzz targets with clang and libFuzzer and runs each for FUZZ_SECONDS.
fuzz: deps
	@bash tests/fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)
