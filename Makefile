# The two everyday commands, `make run` and `make test`, and `make bench`. Each first installs whatever the
# machine lacks for it (scripts/install-deps.sh, instant when nothing is missing), then configures once and
# builds. `make run` asks for the program's needs alone and builds the program and its icons alone, in the
# `program` preset (no tests, no benchmarks, so no test framework is needed; the icons make the build
# installable); `make test` asks for the test bench
# too, builds everything, benchmarks included, so that nothing stops compiling unseen, and runs the suite on
# the Release build and again on the sanitizer build (AddressSanitizer and UBSan). Every ctest run goes
# through scripts/ci/run-ctest.sh: one that finds no test fails, and in CI (LUMIVANE_EXPECTED_SKIPS) so does
# a skip that .ci/expected-skips does not hold.
PRESET ?= release
JOBS := $(shell nproc)

.PHONY: all deps build run test test-release test-asan bench package arm64 windows test-windows clean

all: build

deps:
	@scripts/install-deps.sh test

# configure-and-build PRESET[,TARGETS]: configures the preset's build folder once, then builds TARGETS
# (by default everything). The generator is named because the `program` preset leaves it to each system.
define configure-and-build
	@if [ ! -f build/$(1)/CMakeCache.txt ]; then \
	  echo "Configuring the $(1) build in build/$(1)"; \
	  cmake --preset $(1) -G "Unix Makefiles" >/dev/null; \
	fi
	@echo "Building $(if $(2),$(2),everything) ($(1))"
	@cmake --build --preset $(1) --parallel $(JOBS) $(if $(2),--target $(2)) -- --no-print-directory
endef

build: deps
	$(call configure-and-build,$(PRESET))

run:
	@scripts/install-deps.sh run
	$(call configure-and-build,program,lumivane lumivane-icons)
	@build/program/lumivane

test: test-release test-asan

test-release: deps
	$(call configure-and-build,release)
	@echo "Running the tests (release)"
	@scripts/ci/run-ctest.sh --preset release --parallel $(JOBS)

# The asan test preset runs SDL's software renderer (SDL_RENDER_DRIVER=software with
# SDL_FRAMEBUFFER_ACCELERATION=0, set in CMakePresets.json, which cannot hold comments): SDL's GL-backed
# drivers leak on their own and make the sanitizer's slow unwinder deadlock.
test-asan: deps
	$(call configure-and-build,asan)
	@echo "Running the tests (asan: AddressSanitizer with leak checks, UBSan)"
	@scripts/ci/run-ctest.sh --preset asan --parallel $(JOBS)

# The benchmarks: Release build, SDL's offscreen video driver, five repetitions of each figure in random
# order; the console shows their medians, build/release/bench/results.json keeps every run (compare two
# such files with Google Benchmark's compare.py). Fails when a benchmark could not run. See
# docs/performance.md.
bench:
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
package:
	@scripts/install-deps.sh package
	@scripts/package.sh

# arm64: the Release build cross-built for arm64 in build/arm64 and its suite run under qemu-user in a cached
# Debian 13 arm64 root, then the arm64 package cross-built, installed on a fresh arm64 root and used there
# (scripts/ci/check-arm64.sh; see docs/testing.md; needs root).
arm64:
	@scripts/install-deps.sh arm64
	@scripts/ci/check-arm64.sh --package

# The browser build in build/web (scripts/web-build.sh; see docs/web.md), its test in headless Chromium, and
# a local server for it on 127.0.0.1:8000. The page's icons come from the native build's icon tool.
.PHONY: web web-test web-serve
web: deps
	$(call configure-and-build,release,lumivane-icons)
	@LUMIVANE_WEB_JOBS=$${LUMIVANE_WEB_JOBS:-$(JOBS)} scripts/web-build.sh build/release/icons

web-test: deps
	$(call configure-and-build,release,lumivane-snapshot)
	@scripts/web-test.sh

web-serve:
	@node scripts/web-serve.mjs build/web 8000

# The browser build's figures against the desktop's sleeping loop built for the browser (see docs/web.md).
.PHONY: web-bench
web-bench: web
	@scripts/web-bench.sh

# Windows: build/windows/lumivane-<version>-windows-x86_64.zip, cross-built with MinGW-w64; and its tests
# under Wine. See docs/windows.md.
windows:
	@scripts/windows-package.sh

test-windows:
	@scripts/windows-package.sh --tests
	@echo "Running the Windows tests under Wine"
	@scripts/ci/run-ctest.sh --test-dir build/windows/cross --output-on-failure --parallel $(JOBS)

clean:
	rm -rf build
