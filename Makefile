# Two entry points for a Debian 12 machine (run as root, or with sudo):
#   make run    builds the launcher and starts it with the bundled demo game
#   make test   builds everything and runs every test, also under the sanitizers
# Both install the Debian packages they need when they are missing.

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)

BUILD_PACKAGES = g++ make cmake pkg-config libgtk2.0-dev libglade2-dev libx11-dev
RUN_PACKAGES   = $(BUILD_PACKAGES) xvfb x11-utils xdotool imagemagick
TEST_PACKAGES  = $(RUN_PACKAGES) libgtest-dev libxml2-utils

.PHONY: run test build build-asan bench fuzz pixmaps clean

run:
	@tools/ensure-packages $(RUN_PACKAGES)
	@$(MAKE) --no-print-directory build
	@tools/run-launcher $(BUILD)

test:
	@tools/ensure-packages $(TEST_PACKAGES)
	@$(MAKE) --no-print-directory build CMAKE_FLAGS=-DTHARNAX_WERROR=ON
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	@$(MAKE) --no-print-directory build-asan
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS)

build:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

# The support library and its tests with AddressSanitizer and UndefinedBehaviorSanitizer.
build-asan:
	@cmake -S . -B $(ASAN_BUILD) -DTHARNAX_LIBRARY_ONLY=ON -DTHARNAX_SANITIZE=ON \
		-DTHARNAX_WERROR=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)

# The launcher's start-up against a bare GTK+ 2 program at scales 1 and 2,
# its idle CPU and memory; then the INI parser against GKeyFile and inih.
bench:
	@tools/ensure-packages $(BUILD_PACKAGES) xvfb libbenchmark-dev libinih-dev
	@tools/bench-launcher $(BUILD)
	@cmake --build $(BUILD) -j$(JOBS) --target bench_ini
	$(BUILD)/bench/bench_ini

# The INI parser's fuzz target, for FUZZ_SECONDS (default 300).
FUZZ_SECONDS ?= 300
fuzz:
	tools/fuzz-ini $(FUZZ_SECONDS)

# Paints the launcher's pictures anew from tools/make-pixmaps: data/pixmaps and
# the twice-as-large set in data/pixmaps/2x (about a minute).
pixmaps:
	@tools/ensure-packages python3-pil fonts-dejavu-core
	tools/make-pixmaps

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
