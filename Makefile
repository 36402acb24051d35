# Thin front over CMake.  `make` builds kavc and the runtime library,
# `make check` builds them, every test and the benchmarks and runs every
# test, `make demo` builds kavc and the runtime only, compiles a shipped
# example workspace, builds the C file against the runtime and runs it on
# the shipped argument files.
# CMAKE_ARGS adds options to the configure step (CI passes
# -DKAV_WERROR=ON); when given, an existing build folder is configured again.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
CMAKE_ARGS ?=
MAKEFLAGS += --no-print-directory

.PHONY: all check demo asan-check clean
ifneq ($(strip $(CMAKE_ARGS)),)
.PHONY: $(BUILD)/Makefile $(ASAN_BUILD)/Makefile
endif

all: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) $(CMAKE_ARGS)

# The target "tests" of the build holds every program that ctest runs.
check: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target all tests
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: all
	@sh examples/demo.sh $(BUILD)/kavc

$(ASAN_BUILD)/Makefile:
	cmake -S . -B $(ASAN_BUILD) -DKAV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_ARGS)

asan-check: $(ASAN_BUILD)/Makefile
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target all tests
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
