# The two commands a fresh Debian 12 machine needs:
#   make test   install dependencies, configure, build, run every test
#   make run    the same set-up, then start the suite on the current X display
# Also: make build, make release, make smoke, make bench, make fuzz, make fuzz-check, make tsan, make clean.

BUILD_DIR   ?= build
RELEASE_DIR ?= build-release
BENCH_DIR   ?= build-bench
FUZZ_DIR    ?= build-fuzz
FUZZ_CHECK_DIR ?= build-fuzz-check
TSAN_DIR    ?= build-tsan
# The components whose tests `make tsan` runs: the threaded device stack.
TSAN_SCOPE  ?= plugins/devices
FUZZ_SECONDS ?= 600
JOBS        ?= $(shell nproc)
# Many tests spend their time waiting on other processes and X servers: two
# at a time per core keeps the cores busy, three on a small machine, where
# two left a quarter of two cores idle (the suite is checked at three per
# core beside a busy loop on each).
TEST_JOBS   ?= $(shell n=$$(nproc); echo $$((n < 2 ? 4 : n <= 4 ? 3 * n : 2 * n)))

# ccache shares hits between clones of the project on this machine.
export CCACHE_BASEDIR  ?= $(abspath $(CURDIR)/..)
export CCACHE_NOHASHDIR = 1
export CCACHE_DEPEND    = 1
export CCACHE_MAXSIZE  ?= 5G
export CCACHE_SLOPPINESS = pch_defines,time_macros,include_file_mtime,include_file_ctime

CMAKE_COMMON = -G Ninja -Wno-dev

.PHONY: all deps build test release smoke run bench fuzz fuzz-check tsan clean

all: build

deps:
	@sh scripts/install-deps

# Line tables only (-g1): sanitizer reports keep file and line, and a cold
# build on two cores takes a third less time than with full debug info.
$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DYOREL_SANITIZE=ON -DYOREL_TESTS=ON \
	  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Ends by checking that no process the tests started is still running.
test: build
	@status=0; \
	(cd $(BUILD_DIR) && ctest -j $(TEST_JOBS) --output-on-failure --timeout 600) || status=1; \
	sh scripts/check-test-processes $(BUILD_DIR) || status=1; \
	exit $$status

# Line tables only here too: a backtrace keeps its functions, files and lines,
# and the optimised build takes a quarter less time.
$(RELEASE_DIR)/build.ninja:
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYOREL_SANITIZE=OFF -DYOREL_TESTS=OFF \
	  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"

# The optimised tree `make run` starts.
release: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# Starts that tree on an X server of its own and ends it again (CI's check of `make run`).
smoke: release
	@python3 scripts/smoke-run $(RELEASE_DIR)/stage $(RELEASE_DIR)/smoke

run: release
	@sh scripts/run-suite $(RELEASE_DIR)/stage $(FILES)

# ThreadSanitizer over the tests of TSAN_SCOPE (a folder of the tree); GTK and
# the other uninstrumented libraries make whole-suite runs too noisy.
$(TSAN_DIR)/build.ninja:
	cmake -S . -B $(TSAN_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DYOREL_SANITIZE=OFF -DYOREL_TSAN=ON \
	  -DYOREL_TESTS=ON -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1

tsan: deps $(TSAN_DIR)/build.ninja
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_SCOPE)/all
	cd $(TSAN_DIR)/$(TSAN_SCOPE) && ctest -j $(JOBS) --output-on-failure --timeout 900

$(BENCH_DIR)/build.ninja:
	cmake -S . -B $(BENCH_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DYOREL_SANITIZE=OFF -DYOREL_TESTS=OFF -DYOREL_BENCH=ON

bench: deps $(BENCH_DIR)/build.ninja
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@sh scripts/run-benchmarks $(BENCH_DIR)

# libFuzzer campaigns (clang): every target registered with
# yorel_add_fuzz_target runs FUZZ_SECONDS from its seed corpus; new inputs
# gather in $(FUZZ_DIR)/corpus-*, findings in $(FUZZ_DIR)/*-crash-*.
$(FUZZ_DIR)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYOREL_SANITIZE=ON -DYOREL_TESTS=OFF -DYOREL_FUZZ=ON

fuzz: deps $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target yorel_fuzz_targets
	@sh scripts/run-fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

# CI's check that every fuzz target still builds, with no campaign: the same
# clang tree without optimisation or debug information, which builds in a
# third of the time; what clang refuses or fails to link fails here.
$(FUZZ_CHECK_DIR)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_CHECK_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DYOREL_SANITIZE=ON -DYOREL_TESTS=OFF -DYOREL_FUZZ=ON \
	  -DCMAKE_C_FLAGS_DEBUG=-g0 -DCMAKE_CXX_FLAGS_DEBUG=-g0

fuzz-check: deps $(FUZZ_CHECK_DIR)/build.ninja
	cmake --build $(FUZZ_CHECK_DIR) -j $(JOBS) --target yorel_fuzz_targets

clean:
	rm -rf $(BUILD_DIR) $(RELEASE_DIR) $(BENCH_DIR) $(FUZZ_DIR) $(FUZZ_CHECK_DIR) $(TSAN_DIR)
