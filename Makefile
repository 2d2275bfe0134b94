# The everyday commands: `make` builds the program, `make run` runs it, `make test` runs the suite.
# `make help` lists every target. Each first installs whatever the machine lacks for it
# (scripts/install-deps.sh, instant when nothing is missing), then configures once and builds. `make` and
# `make run` ask for the program's needs alone and build it and its icons alone, in the `program` preset
# (no tests, no benchmarks, so no test framework is needed; the icons make the build installable); `make
# test` asks for the test bench too, builds everything, benchmarks included, so that nothing stops
# compiling unseen, and runs the suite on the Release build and again on the sanitizer build
# (AddressSanitizer and UBSan), or on the one preset PRESET names. Every ctest run goes through
# scripts/ci/run-ctest.sh: one that finds no test fails, and in CI (LUMIVANE_EXPECTED_SKIPS) so does a skip
# that .ci/expected-skips does not hold.
PRESET ?=
JOBS := $(shell nproc)

.PHONY: all help program deps build run test bench package arm64 windows test-windows clean

all: program ## the program alone, in build/program (installs nothing of the test bench)

# Each target's line is the text after its "##".
help: ## this list
	@awk -F':.*## ' '/^[a-z0-9%-]+:.*## / { sub(/%/, "PRESET", $$1); printf "  make %-13s %s\n", $$1, $$2 }' $(MAKEFILE_LIST)

deps: ## install the test bench (scripts/install-deps.sh test)
	@scripts/install-deps.sh test

# configure-and-build PRESET[,TARGETS]: configures the preset's build folder when it has none or the presets
# changed since, then builds TARGETS (by default everything). The generator is named because the `program`
# preset leaves it to each system.
define configure-and-build
	@if [ ! -f build/$(1)/CMakeCache.txt ] || [ CMakePresets.json -nt build/$(1)/CMakeCache.txt ]; then \
	  echo "Configuring the $(1) build in build/$(1)"; \
	  cmake --preset $(1) -G "Unix Makefiles" >/dev/null; \
	fi
	@echo "Building $(if $(2),$(2),everything) ($(1))"
	@cmake --build --preset $(1) --parallel $(JOBS) $(if $(2),--target $(2)) -- --no-print-directory
endef

program: ## the same as make alone
	@scripts/install-deps.sh run
	$(call configure-and-build,program,lumivane lumivane-icons)

build: deps ## everything of a preset, tests and benchmarks too (PRESET=release by default)
	$(call configure-and-build,$(or $(PRESET),release))

run: program ## build the program and run it
	@build/program/lumivane

test: $(addprefix test-,$(or $(PRESET),release asan)) ## the suite on Release, then on asan (or on PRESET alone)

test-%: deps ## the suite on one preset: test-release, test-asan, test-debug
	$(call configure-and-build,$*)
	@echo "Running the tests ($*)"
	@scripts/ci/run-ctest.sh --preset $* --parallel $(JOBS)

# The asan test preset runs SDL's software renderer (SDL_RENDER_DRIVER=software with
# SDL_FRAMEBUFFER_ACCELERATION=0, set in CMakePresets.json, which cannot hold comments): SDL's GL-backed
# drivers leak on their own and make the sanitizer's slow unwinder deadlock.

# The benchmarks: Release build, SDL's offscreen video driver, five repetitions of each figure in random
# order; the console shows their medians, build/release/bench/results.json keeps every run (compare two
# such files with Google Benchmark's compare.py). Fails when a benchmark could not run. See
# docs/performance.md.
bench: ## the benchmarks, Release, offscreen (docs/performance.md)
	@scripts/install-deps.sh bench
	$(call configure-and-build,release)
	@echo "Running the benchmarks (release, offscreen video driver; a few minutes)"
	@SDL_VIDEO_DRIVER=offscreen build/release/bench/lumivane-bench --benchmark_repetitions=5 \
	  --benchmark_display_aggregates_only=true --benchmark_min_time=0.1 \
	  --benchmark_enable_random_interleaving=true \
	  --benchmark_out=build/release/bench/results.json --benchmark_out_format=json $(BENCH_ARGS)

# The Debian package in build/package, built in a fresh root of this machine's release that holds only its
# Build-Depends, then checked by lintian (see scripts/package.sh; needs root). Here it needs only
# mmdebstrap, git and, on Debian 12, SDL3's source package.
package: ## the Debian package in build/package, built in a fresh root (needs root)
	@scripts/install-deps.sh package
	@scripts/package.sh

# arm64: the Release build cross-built for arm64 in build/arm64 and its suite run under qemu-user in a cached
# Debian 13 arm64 root, then the arm64 package cross-built, installed on a fresh arm64 root and used there
# (scripts/ci/check-arm64.sh; see docs/testing.md; needs root).
arm64: ## the arm64 build, its suite under qemu-user and its package (needs root)
	@scripts/install-deps.sh arm64
	@scripts/ci/check-arm64.sh --package

# The browser build in build/web (scripts/web-build.sh; see docs/web.md), its test in headless Chromium, and
# a local server for it on 127.0.0.1:8000. The page's icons come from the native build's icon tool.
.PHONY: web web-test web-serve
web: deps ## the browser build in build/web (docs/web.md)
	$(call configure-and-build,release,lumivane-icons)
	@LUMIVANE_WEB_JOBS=$${LUMIVANE_WEB_JOBS:-$(JOBS)} scripts/web-build.sh build/release/icons

web-test: deps ## the browser build's tests in headless Chromium
	$(call configure-and-build,release,lumivane-snapshot)
	@scripts/web-test.sh

web-serve: ## serve build/web on 127.0.0.1:8000
	@node scripts/web-serve.mjs build/web 8000

# Windows: build/windows/lumivane-<version>-windows-x86_64.zip, cross-built with MinGW-w64; and its tests
# under Wine. See docs/windows.md.
windows: ## the Windows zip, cross-built with MinGW-w64 (docs/windows.md)
	@scripts/windows-package.sh

test-windows: ## the Windows build's tests under Wine
	@scripts/windows-package.sh --tests
	@echo "Running the Windows tests under Wine"
	@scripts/ci/run-ctest.sh --test-dir build/windows/cross --output-on-failure --parallel $(JOBS)

clean: ## remove build/
	rm -rf build
