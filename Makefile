# The two commands of the quick start: `make demo` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Many tests wait on real timings (PLC pulses, debounces, the simulator's machine), so CTest
# runs more of them at a time than there are cores.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60
# In CI (the CI variable set, as CI services do) every compiler warning of the project's
# own code is an error, as the `ci` preset has it.
ifdef CI
WARNING_FLAGS = -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
endif
# ccache, when installed, keeps the objects of earlier builds. Sources compiled with a
# precompiled header are cached only with this sloppiness (ccache(1), "Precompiled
# headers"). Paths inside the checkout are hashed relative to it (base_dir; the build maps
# them out of the debug information), so a fresh clone in another folder, as CI makes one,
# reuses what earlier clones compiled.
ifneq ($(shell command -v ccache 2>/dev/null),)
CMAKE_FLAGS += -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
export CCACHE_SLOPPINESS ?= pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR ?= $(CURDIR)
endif

.PHONY: all deps deps-build deps-windows configure build test test-asan test-tsan test-windows demo bench fuzz format lint clean package

all: build

# What building needs; what testing needs besides (MinGW-w64 among it); Wine for the `windows` label.
deps-build:
	@bash scripts/install-deps.sh build

deps:
	@bash scripts/install-deps.sh test

deps-windows:
	@bash scripts/install-deps.sh windows

# The `dev` preset of CMakePresets.json (Ninja, RelWithDebInfo), in BUILD_DIR.
$(BUILD_DIR)/CMakeCache.txt:
	cmake --preset dev -B $(BUILD_DIR) $(CMAKE_FLAGS) $(WARNING_FLAGS)

configure: deps-build $(BUILD_DIR)/CMakeCache.txt

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: deps build
	cd $(BUILD_DIR) && ctest --output-on-failure --timeout 600 -j $(TEST_JOBS)

# The Windows-only code built with MinGW-w64 and run under Wine (label `windows`); the
# configure step looks for the tools again.
test-windows: deps-windows build
	cmake $(BUILD_DIR)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure -L windows

# The sanitizer builds of CMakePresets.json, each in a folder of its own (build-asan,
# build-tsan); their runtime options reach every test through the build's test environment.
build-%/CMakeCache.txt:
	cmake --preset $* $(CMAKE_FLAGS)

# Every test under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer.
test-asan: deps build-asan/CMakeCache.txt
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(TEST_JOBS)

# The tests whose code runs on more than one thread (label `threads`), under ThreadSanitizer.
test-tsan: deps build-tsan/CMakeCache.txt
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && ctest --output-on-failure -L threads -j $(TEST_JOBS)

# The Debian package of the installed build (CPack, cmake/Package.cmake) in $(BUILD_DIR).
package: build
	cd $(BUILD_DIR) && cpack -G DEB

demo: build
	bash scripts/demo.sh $(BUILD_DIR) $(DEMO_ARGS)

bench: build
	bash scripts/bench.sh $(BUILD_DIR) $(BENCH_ARGS)

# The libFuzzer harnesses of fuzz/, built with clang in build-fuzz/, FUZZ_SECONDS each.
fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/fuzz.sh

# qmllint over the layouts and clang-tidy over the C++ (scripts/lint-cpp.sh): both run,
# so that one report shows every finding; either one's findings fail the target.
lint: deps build
	@status=0; \
	cmake --build $(BUILD_DIR) --target all_qmllint || status=1; \
	bash scripts/lint-cpp.sh $(BUILD_DIR) $(JOBS) || status=1; \
	exit $$status

format:
	find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan
