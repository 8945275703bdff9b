# Entry points for a Debian 12 machine (run as root, or with sudo):
#   make run      builds the launcher and the demo game and starts the launcher
#   make test     builds everything and runs every test, the library's also under
#                 the address, undefined-behaviour and thread sanitizers
#   make lib      builds and installs only the support library (PREFIX, /usr/local)
#   make package  builds the Debian packages into build/packages/
# Each installs the Debian packages it needs when they are missing.

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
LIB_BUILD  ?= build-lib
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc)

# vorn-symbolize, built with the library, reads debug information with libdw.
LIB_PACKAGES     = g++ make cmake pkg-config libdw-dev
# The launcher reads game controllers with SDL2 (libsdl2-dev brings the library);
# gettext's msgfmt compiles its translations.
BUILD_PACKAGES   = $(LIB_PACKAGES) libgtk2.0-dev libglade2-dev libx11-dev libsdl2-dev gettext
RUN_PACKAGES     = $(BUILD_PACKAGES) xvfb x11-utils xdotool imagemagick
# CPack computes the packages' dependencies with dpkg-shlibdeps and file.
PACKAGE_PACKAGES = $(BUILD_PACKAGES) dpkg-dev file binutils
# locales: the sources from which the tests make de_DE.UTF-8 and fr_FR.UTF-8
# with localedef. The accessibility test: a session bus, the accessibility
# bus, GTK+'s accessibility module and its bridge, and pyatspi as the screen
# reader. The screen reader's test: Orca itself, speaking through
# speech-dispatcher and espeak-ng, under the window manager openbox.
TEST_PACKAGES    = $(RUN_PACKAGES) $(PACKAGE_PACKAGES) libgtest-dev libxml2-utils \
                   lintian desktop-file-utils appstream locales \
                   dbus at-spi2-core libatk-adaptor libgail-common python3-pyatspi \
                   orca speech-dispatcher speech-dispatcher-espeak-ng openbox

.PHONY: run test lib package build build-asan build-tsan bench fuzz pixmaps pot clean

# Only what the launcher and the demo game need; no tests, no benchmarks.
run:
	@tools/ensure-packages $(RUN_PACKAGES)
	@cmake -S . -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) --target tharnaxlaunch tharnax
	@tools/run-launcher $(BUILD)

test:
	@tools/ensure-packages $(TEST_PACKAGES)
	@$(MAKE) --no-print-directory build CMAKE_FLAGS="-DTHARNAX_WERROR=ON -DTHARNAX_TESTS=ON"
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	@$(MAKE) --no-print-directory build-asan
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS)
	@$(MAKE) --no-print-directory build-tsan
	cd $(TSAN_BUILD) && ctest --output-on-failure -j$(JOBS)

# The library alone, without GTK+: the archive, the shared library, vorn.h,
# vorn.pc, the CMake package and vorn(3), installed under PREFIX.
lib:
	@tools/ensure-packages $(LIB_PACKAGES)
	@cmake -S . -B $(LIB_BUILD) -DTHARNAX_LIBRARY_ONLY=ON -DTHARNAX_TESTS=OFF \
		-DTHARNAX_BENCHMARKS=OFF >/dev/null
	@cmake --build $(LIB_BUILD) -j$(JOBS)
	cmake --install $(LIB_BUILD) --prefix $(PREFIX)
	@# The loader's cache knows only the system's directories.
	@case "$$(realpath -m $(PREFIX))" in /usr|/usr/local) \
		if [ "$$(id -u)" -eq 0 ]; then ldconfig; fi;; esac

# Only what the packages hold (the target packaged): no tests, no
# benchmarks, no demo game. CPack then installs without building everything
# first.
package:
	@tools/ensure-packages $(PACKAGE_PACKAGES)
	@cmake -S . -B $(BUILD) -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) --target packaged
	cd $(BUILD) && cpack

build:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

# The support library and its tests with AddressSanitizer and UndefinedBehaviorSanitizer.
build-asan:
	@cmake -S . -B $(ASAN_BUILD) -DTHARNAX_LIBRARY_ONLY=ON -DTHARNAX_SANITIZE=ON \
		-DTHARNAX_WERROR=ON -DTHARNAX_TESTS=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)

# The support library and its tests with ThreadSanitizer.
build-tsan:
	@cmake -S . -B $(TSAN_BUILD) -DTHARNAX_LIBRARY_ONLY=ON -DTHARNAX_SANITIZE_THREAD=ON \
		-DTHARNAX_WERROR=ON -DTHARNAX_TESTS=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(TSAN_BUILD) -j$(JOBS)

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
# the twice-as-large set in data/pixmaps/2x, and the buttons whose painted
# label a translation changes in data/pixmaps/<language> (a few minutes).
pixmaps:
	@tools/ensure-packages python3-pil fonts-dejavu-core gettext
	tools/make-pixmaps

# Refreshes the translation template po/tharnaxlaunch.pot from the sources
# in po/POTFILES and merges it into the translations po/<language>.po.
pot:
	tools/update-po

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(LIB_BUILD)
