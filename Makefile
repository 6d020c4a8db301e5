# `make run` and `make test` install what is missing, configure, build and then run.
BUILD ?= build
JOBS ?= $(shell nproc)
# The folders of the game's own code (tests, benchmarks and fuzz targets are left to the compiler).
LINT_DIRS = app|front|sim|driver|render|content|core|ui|scene|services|engine

.PHONY: run test bench build deps clean asan lint

deps:
	@scripts/install-deps --check >/dev/null 2>&1 || scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake --preset release

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/irontap $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/irontap_bench

# The suite under AddressSanitizer and UndefinedBehaviorSanitizer (clang, with float-cast-overflow).
asan: deps
	cmake --preset asan
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_stack_use_after_return=1 ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# clang-tidy's bug-prone and performance checks (.clang-tidy); slow, so not part of CI.
lint: build
	run-clang-tidy -p $(BUILD) -j $(JOBS) -quiet "$(CURDIR)/($(LINT_DIRS))/"

clean:
	rm -rf build build-debug build-asan
