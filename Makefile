# Thin front over CMake.  `make` builds, `make check` builds and runs every
# test, `make demo` compiles a shipped example workspace end to end.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
MAKEFLAGS += --no-print-directory

.PHONY: all check demo asan-check clean

all: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD)

check: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: all
	@sh examples/demo.sh $(BUILD)/kavc

$(ASAN_BUILD)/Makefile:
	cmake -S . -B $(ASAN_BUILD) -DKAV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

asan-check: $(ASAN_BUILD)/Makefile
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
