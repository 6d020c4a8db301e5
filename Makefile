# `make run` and `make test` install what is missing, configure, build and then run.
BUILD ?= build
JOBS ?= $(shell nproc)
# The folders of the game's own code (tests, benchmarks and fuzz targets are left to the compiler).
LINT_DIRS = app|front|sim|driver|render|content|core|ui|scene|services|engine

.PHONY: run test bench build deps clean asan fuzz soak lint web web-deps serve-web web-test web-bench check-site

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
	@if [ -f $(WEB_SITE)/index.html ]; then $(MAKE) --no-print-directory web web-test; \
	else echo "make test: no web build here, so no browser test (make web builds it)"; fi

bench: build
	$(BUILD)/irontap_bench

# The suite under AddressSanitizer and UndefinedBehaviorSanitizer (clang, with float-cast-overflow).
asan: deps
	cmake --preset asan
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_stack_use_after_return=1 ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# Every fuzz target (fuzz/, libFuzzer) on the sanitizer build, FUZZ_SECONDS each (fuzz/run says more).
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake --preset asan
	cmake --build build-asan -j $(JOBS) --target irontap_fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run build-asan

# The soak (sim/soak.h): SOAK_HOURS of game time (default 24), as fast as the headless game runs.
SOAK_HOURS ?= 24
soak: build
	$(BUILD)/irontap_soak --hours $(SOAK_HOURS)

# clang-tidy's bug-prone and performance checks (.clang-tidy); slow, so not part of CI.
lint: build
	run-clang-tidy -p $(BUILD) -j $(JOBS) -quiet "$(CURDIR)/($(LINT_DIRS))/"

# --- the web build (README: "Play it in a browser or on a phone") ---
# build-web/ is the site (page, .js, .wasm, .data, service worker); build-web-obj/ its objects;
# build-web-deps/ the SDL2 and Bullet built for the web (kept between builds).
WEB_SITE = build-web
WEB_OBJ = build-web-obj
HOST ?= 127.0.0.1
PORT ?= 8080
# emcc's link step finds Debian's acorn only through NODE_PATH.
WEB_ENV = NODE_PATH=/usr/share/nodejs

web-deps:
	@scripts/install-deps --check --web >/dev/null 2>&1 || scripts/install-deps --web
	scripts/build-web-deps

$(WEB_OBJ)/build.ninja: | web-deps
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_OBJ) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DIRONTAP_TESTS=OFF -DIRONTAP_BENCH=OFF -DIRONTAP_WEB_SITE=$(CURDIR)/$(WEB_SITE)

web: web-deps $(WEB_OBJ)/build.ninja
	$(WEB_ENV) cmake --build $(WEB_OBJ) -j $(JOBS) --target irontap_site

serve-web:
	@test -f $(WEB_SITE)/index.html || $(MAKE) --no-print-directory web
	node front/web/serve.mjs $(WEB_SITE) $(HOST) $(PORT)

# The browser test in Debian's headless Chromium (puppeteer-core, pinned by tests/web/package-lock.json).
tests/web/node_modules/.package-lock.json: tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund

web-test: tests/web/node_modules/.package-lock.json
	cd tests/web && node --test --test-concurrency=1 *.test.mjs

# A host's checklist: make check-site URL=https://example.org/irontap/ (README: "Hosting").
check-site:
	@test -n "$(URL)" || { echo "usage: make check-site URL=https://host/path/of/the/game/" >&2; exit 2; }
	node front/web/check-site.mjs "$(URL)"

web-bench: web tests/web/node_modules/.package-lock.json
	node tests/web/web_bench.mjs

clean:
	rm -rf build build-debug build-asan $(WEB_SITE) $(WEB_OBJ)
