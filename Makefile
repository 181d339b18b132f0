# Front door of the build: CMake + Ninja underneath.
#   make run    installs what is missing, builds, and starts the program on demo/KORVENT.DIR
#   make test   installs what is missing, builds, runs every test, then again under ASan + UBSan
#   make install [PREFIX=/usr/local] [DESTDIR=], make uninstall, make package (a .deb)

BUILD      ?= build
DEMO       ?= demo
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
BENCH_BUILD ?= build-release
CMAKE_FLAGS ?=
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
DESTDIR    ?=
# What the last make install put in place, DESTDIR included, for make uninstall. CMake's own
# install_manifest.txt leaves DESTDIR out and is rewritten by every install, make package's too.
INSTALL_MANIFEST ?= $(BUILD)/installed-files.txt

.PHONY: all deps build run test test-plain test-asan lint demo clean install uninstall package fuzz bench

all: build

deps:
	@bash tools/deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# A sample directory to try the program on, made once.
demo: build
	@test -f $(DEMO)/KORVENT.DIR || $(BUILD)/tools/make-sample-directory $(DEMO)/KORVENT.DIR

run: deps build demo
	cd $(DEMO) && $(abspath $(BUILD))/korvent-reorg

test: deps
	$(MAKE) test-plain
	$(MAKE) lint
	$(MAKE) test-asan

# clang-format and clang-tidy, warnings as errors.
lint: build
	@bash tools/lint.sh $(BUILD)

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVENT_SANITIZE=ON $(CMAKE_FLAGS)

test-asan: $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 600

# The program into $(DESTDIR)$(PREFIX)/bin, the manual page into $(DESTDIR)$(PREFIX)/share/man/man1.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	@while IFS= read -r file || [ -n "$$file" ]; do printf '%s%s\n' "$(DESTDIR)" "$$file"; done \
		< $(BUILD)/install_manifest.txt > $(INSTALL_MANIFEST)
	@# Left behind by sudo make install, it would be root's and stop the next install as a user.
	@rm -f $(BUILD)/install_manifest.txt

uninstall:
	@test -f $(INSTALL_MANIFEST) || { echo "nothing to uninstall: no $(INSTALL_MANIFEST) (run make install first)" >&2; exit 1; }
	@while IFS= read -r file || [ -n "$$file" ]; do rm -fv -- "$$file"; done < $(INSTALL_MANIFEST)
	rm -f $(INSTALL_MANIFEST)

# A Debian package of the same install, under /usr: $(BUILD)/korvent-reorg_VERSION_ARCH.deb.
package: build
	cd $(BUILD) && cpack --config CPackConfig.cmake

# Release build of bench/: prints one table and writes $(BUILD)/bench.json. Goals are reported,
# never asserted.
$(BENCH_BUILD)/build.ninja:
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVENT_BENCH=ON -DKORVENT_TESTS=OFF $(CMAKE_FLAGS)

bench: deps $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target korvent-bench
	@mkdir -p $(BUILD)
	$(BENCH_BUILD)/bench/korvent-bench --json=$(BUILD)/bench.json

# Builds the fuzz targets with clang and libFuzzer and runs each for FUZZ_SECONDS.
fuzz: deps
	@bash tests/fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)
