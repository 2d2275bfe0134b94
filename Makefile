# The two everyday commands, `make run` and `make test`, plus `make bench`. Each first installs whatever the
# machine lacks (scripts/install-deps.sh, seconds when nothing is missing), then configures once and builds.
PRESET ?= release
BUILD_DIR := build/$(PRESET)
JOBS := $(shell nproc)

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	  echo "Configuring the $(PRESET) build in $(BUILD_DIR)"; \
	  cmake --preset $(PRESET) >/dev/null; \
	fi

build: configure
	@echo "Building $(PRESET)"
	@cmake --build --preset $(PRESET) --parallel $(JOBS) -- --no-print-directory | grep -v -E '^\[ *[0-9]+%\] (Built target|Building)' || true
	@test -x $(BUILD_DIR)/lumivane

run: build
	@$(BUILD_DIR)/lumivane

test: build
	@echo "Running the tests"
	@ctest --preset $(PRESET) --parallel $(JOBS)

clean:
	rm -rf build
