# The two commands of the quick start: `make demo` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60
# In CI (the CI variable set, as CI services do) every compiler warning of the project's
# own code is an error, as the `ci` preset has it.
ifdef CI
CMAKE_FLAGS += -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
endif

.PHONY: all deps configure build test demo bench fuzz format lint clean package

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/CMakeCache.txt

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --timeout 600 -j $(JOBS)

# The Debian package of the installed build (CPack, cmake/Package.cmake) in $(BUILD_DIR).
package: build
	cd $(BUILD_DIR) && cpack -G DEB

demo: build
	bash scripts/demo.sh $(BUILD_DIR) $(DEMO_ARGS)

bench: build
	bash scripts/bench.sh $(BUILD_DIR) $(BENCH_ARGS)

# The libFuzzer harnesses of fuzz/, built with clang in build-fuzz/, FUZZ_SECONDS each.
fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash scripts/fuzz.sh

# qmllint over the layouts and clang-tidy over the C++ (scripts/lint-cpp.sh): both run,
# so that one report shows every finding; either one's findings fail the target.
lint: build
	@status=0; \
	cmake --build $(BUILD_DIR) --target all_qmllint || status=1; \
	bash scripts/lint-cpp.sh $(BUILD_DIR) $(JOBS) || status=1; \
	exit $$status

format:
	find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)
