# Thin wrapper over CMake. `make run` and `make test` install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-release
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
# -Werror where CI asks for it, and otherwise what the build tree has: a plain `make run` after
# `CI=true make test` keeps the flag and so compiles nothing again.
WERROR_FLAG := $(if $(CI),-DBREVOLTA_WERROR=ON)
# Pinned: another clang-format version lays some code out differently.
CLANG_FORMAT ?= clang-format-14
CLANG_TIDY_RUN ?= run-clang-tidy-14
# The C++ files that `make format` formats and `make test` checks.
FORMATTED  = $(shell find src tests bench fuzz cmake -name '*.cpp' -o -name '*.h')

.PHONY: all deps deps-run deps-package configure configure-viewer build run package test \
	test-core-asan bench fuzz test-fuzz-short format format-check lint clean

all: build

# What each purpose needs, from scripts/install-deps.sh: the viewer, its package, everything.
deps:
	./scripts/install-deps.sh test

deps-run:
	./scripts/install-deps.sh run

deps-package:
	./scripts/install-deps.sh package

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR_FLAG)

# The whole tree: the viewer, the tests and the benchmark.
configure: deps
	$(CONFIGURE) -DBREVOLTA_TESTS=ON

# The viewer needs no test tools: a new tree is made without the tests, and a tree that has
# them (made by `make test`, which installed their tools) keeps them, so going from one
# command to the other builds only what the tree lacks.
configure-viewer: deps-run
	$(CONFIGURE) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBREVOLTA_TESTS=OFF)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The viewer and its program folder only (the executable and base/), not the tests or the
# benchmark: a player trying the viewer waits for what runs and nothing else.
run: configure-viewer
	cmake --build $(BUILD) -j $(JOBS) --target brevolta
	./$(BUILD)/brevolta

# The Debian package of the viewer, $(BUILD)/brevolta_<version>_<arch>.deb: the viewer is
# built, then packaged; the tests and the benchmark are not built for it.
package: deps-package configure-viewer
	cmake --build $(BUILD) -j $(JOBS) --target brevolta
	cmake --build $(BUILD) --target package

# Every test: the layout of the code, the static analysis, the core, widget and end-to-end
# tests, the core tests under the sanitizers, and a short run of each fuzz target over its seeds.
test: format-check lint
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) test-core-asan
	$(MAKE) test-fuzz-short

# The core tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-core-asan:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug $(WERROR_FLAG) \
	    -DBREVOLTA_CORE_ONLY=ON -DBREVOLTA_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The benchmark with every core, then pinned to two (a player's laptop); CORES=N: pinned to N only.
bench: deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVOLTA_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target brevolta_bench
	./bench/run_bench.sh $(BENCH_BUILD) $(if $(BIG),1,0) $(CORES)

# The libFuzzer targets (clang), each for FUZZ_SECONDS; test-fuzz-short: ~10 s each plus the seeds.
fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) ./fuzz/run_fuzzers.sh $(FUZZ_BUILD)

test-fuzz-short: deps
	./fuzz/run_fuzzers.sh --short $(FUZZ_BUILD)

format: deps
	@$(CLANG_FORMAT) -i $(FORMATTED)

# Fails, naming the places, where clang-format would change a file: run `make format`.
format-check: deps
	@$(CLANG_FORMAT) --dry-run --Werror $(FORMATTED)
	@echo "format-check: every file is as $(CLANG_FORMAT) lays it out"

# Static analysis of src/ on the compile commands of $(BUILD), built first (the files moc
# makes are part of what is read): clang-tidy with the checks of .clang-tidy, then clazy with
# those of scripts/run_clazy.sh. Any finding fails.
lint: deps build
	$(CLANG_TIDY_RUN) -p $(BUILD) -j $(JOBS) -quiet '$(CURDIR)/src/'
	./scripts/run_clazy.sh $(BUILD) $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
