# The two commands people use: `make run` and `make test`.
BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all deps test build deb suite run bench fuzz format format-check clean screenshots

all: build

deps:
	bash scripts/install-deps

# Sanitized build of everything, then every test (under a private Xvfb with openbox for the x11 ones);
# then every fuzz target built and run briefly over its seed corpus (scripts/fuzz-run); then the
# Debian packages from the release tree, checked, installed on this machine and purged.
# A process that a test left running holds make test's X session at most this many seconds
# after the tests have ended; then the session names it and ends it.
SESSION_WAIT ?= 10
test: deps format-check
	cmake -S . -B $(BUILD)/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVIX_SANITIZE=ON
	cmake --build $(BUILD)/asan -j $(JOBS)
	cd $(BUILD)/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  VIX_SESSION_WAIT=$(SESSION_WAIT) bash "$(CURDIR)/scripts/x11-session" ctest --output-on-failure --timeout 300 -j $(JOBS)
	JOBS=$(JOBS) bash scripts/fuzz-run $(BUILD)
	$(MAKE) deb BUILD=$(BUILD) JOBS=$(JOBS)
	VIX_SESSION_WAIT=$(SESSION_WAIT) bash scripts/x11-session bash scripts/check-packages $(BUILD)/deb

# The programs, the tools and the support libraries, without the tests (they build in make test's tree).
# The packages install this tree below /usr, and the starter's elevated restart names the root
# starter by its installed path, so the tree is made for that prefix.
RELEASE_CONFIGURE = cmake -S . -B $(BUILD)/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVIX_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr
build: deps
	$(RELEASE_CONFIGURE)
	cmake --build $(BUILD)/release -j $(JOBS)

# The Debian packages, from the release tree above, in $(BUILD)/deb/ (no root needed).
deb: build
	rm -rf $(BUILD)/deb
	debian/rules binary BUILD=$(BUILD)/release DEBS=$(BUILD)/deb
	debian/rules clean

# The example suite assembled from the release build in $(BUILD)/suite/.
SUITE := $(abspath $(BUILD))/suite
suite: build
	cmake -DVIX_BIN_DIR="$(abspath $(BUILD))/release/bin" \
	  -DVIX_LOGO="$(abspath $(BUILD))/release/examples/app/vixlogo_grey.gif" \
	  -DVIX_SUITE_DIR="$(SUITE)" -DVIX_SYSTEM_DIR="$(RUN)/windows/System32" -P scripts/assemble-suite.cmake

# The example suite's start center, as a newcomer first sees the suite: the root starter
# without arguments starts it. Registry, cache copies, desktop, pictures, runtime and temporary
# files stay in $(BUILD)/run/; MORVANE names the suite root. scripts/suite-env gives any other
# command the same settings.
RUN := $(abspath $(BUILD))/run
# Without a desktop session the start center could not open a window: say so before building.
ifneq ($(filter run,$(MAKECMDGOALS)),)
ifeq ($(strip $(DISPLAY)$(WAYLAND_DISPLAY)),)
$(error make run needs a desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set); without one, run scripts/x11-session make run)
endif
endif
run: suite
	cd "$(SUITE)" && VIX_BUILD_DIR="$(abspath $(BUILD))" bash "$(CURDIR)/scripts/suite-env" ./VixStarter.exe

bench:
	bash scripts/install-deps --bench
	cmake -S . -B $(BUILD)/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVIX_BENCH=ON -DVIX_TESTS=OFF
	cmake --build $(BUILD)/bench -j $(JOBS) --target vix_bench
	# Every benchmark, the X11 ones (capture, window search, screen server shots) on a private
	# full-HD X server.
	VIX_X11_SCREEN=1920x1080x24 bash scripts/x11-session $(BUILD)/bench/bin/vix_bench $(BENCH_ARGS)
	# The portal's capture tick next to the X11 tick: a Wayland session inside an X session.
	VIX_X11_SCREEN=1920x1080x24 VIX_WAYLAND_SCREEN=1920x1080 \
	  VIX_WAYLAND_PORTAL_PRELOAD="$(abspath $(BUILD))/bench/bin/vix_screencopy_shm_shim.so" \
	  VIX_BENCH_PROGRAM="$(abspath $(BUILD))/bench/bin/vix_bench" \
	  bash scripts/x11-session sh -c 'VIX_BENCH_X11_DISPLAY=$$DISPLAY exec bash scripts/wayland-session \
	  "$$VIX_BENCH_PROGRAM" --benchmark_filter=PortalCapture'

# Each dialog and the starter's windows rendered offscreen from the real forms to $(BUILD)/screenshots/*.png.
screenshots: deps
	$(RELEASE_CONFIGURE)
	cmake --build $(BUILD)/release -j $(JOBS) --target vix_screenshots vix_starter_screenshots vix_vixui_screenshots \
	  vix_startcenter_screenshots vix_screenserver_screenshots vix_screenclient_screenshots
	$(BUILD)/release/bin/vix_screenshots $(BUILD)/screenshots
	$(BUILD)/release/bin/vix_starter_screenshots $(BUILD)/screenshots
	$(BUILD)/release/bin/vix_vixui_screenshots $(BUILD)/screenshots
	$(BUILD)/release/bin/vix_startcenter_screenshots $(BUILD)/screenshots
	$(BUILD)/release/bin/vix_screenserver_screenshots $(BUILD)/screenshots
	$(BUILD)/release/bin/vix_screenclient_screenshots $(BUILD)/screenshots

# Fuzz targets as $(BUILD)/fuzz/<name> (clang, libFuzzer, in $(BUILD)/fuzz-build/); run one with e.g.
# `build/fuzz/fuzz_pack_unpack fuzz/corpus/fuzz_pack_unpack`. make test runs them all briefly.
fuzz: deps
	JOBS=$(JOBS) bash scripts/fuzz-run --build-only $(BUILD)

format:
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

# The tracked sources as clang-format writes them; make test fails on any file that make format
# would change, naming it.
format-check: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 -n 100 clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD)
