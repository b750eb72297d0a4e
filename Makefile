# The two commands of the README, plus the benchmarks. Each first makes sure
# the Debian packages are there, then configures and builds with CMake presets.
JOBS ?= $(shell nproc)
CTEST_FLAGS ?= --output-on-failure -j $(JOBS) --timeout 300

.PHONY: play test bench fuzz deps build-release build-asan build-tsan build-fuzz clean format format-check web web-test

deps:
	@bash scripts/install-deps.sh

build-release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

build-tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS) --target tsan_tests

# The fuzz targets (fuzz/): clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
build-fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS) --target fuzz_targets

play: build-release
	@bash scripts/play.sh

test: build-release
	$(MAKE) --no-print-directory format-check
	ctest --preset release $(CTEST_FLAGS)
	$(MAKE) --no-print-directory build-asan
	ctest --preset asan $(CTEST_FLAGS)
	$(MAKE) --no-print-directory build-tsan
	ctest --preset tsan $(CTEST_FLAGS) -L tsan
	$(MAKE) --no-print-directory build-fuzz
	bash fuzz/run.sh check

bench: build-release
	@bash scripts/bench.sh

# Each fuzz target for FUZZ_SECONDS (default 600), side by side (README, "Fuzzing").
fuzz: build-fuzz
	bash fuzz/run.sh long

# Debian 12's clang-format package (installed by deps) provides clang-format;
# an image with only the versioned binary has clang-format-14.
CLANG_FORMAT ?= $(shell command -v clang-format || command -v clang-format-14)

format: deps
	@test -n "$(CLANG_FORMAT)" || { echo "format: clang-format is not installed (make deps installs it)" >&2; exit 1; }
	@git ls-files '*.h' '*.cpp' | xargs $(CLANG_FORMAT) -i

# Changes nothing: fails, naming each file and line, where a tracked *.h or *.cpp
# is not formatted as .clang-format says (`make format` formats them).
format-check: deps
	@test -n "$(CLANG_FORMAT)" || { echo "format-check: clang-format is not installed (make deps installs it)" >&2; exit 1; }
	@git ls-files -z '*.h' '*.cpp' | xargs -0 -r $(CLANG_FORMAT) --dry-run --Werror

# The browser build in build/web (docs/browser.md); its toolchain is
# installed by scripts/web/install-deps.sh, not by deps.
web: deps
	@bash scripts/web/build.sh

# The browser build in headless Chromium against giants-devserver
# (scripts/web/test.sh); the last part of make test.
web-test: deps
	@bash scripts/web/test.sh

clean:
	rm -rf build
