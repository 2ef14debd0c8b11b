# The two commands people use: `make test` and `make run-example`.
BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all deps test build bench fuzz format clean screenshots

all: build

deps:
	bash scripts/install-deps

# Sanitized build of everything, then every test (under a private Xvfb with openbox for the x11 ones).
test: deps
	cmake -S . -B $(BUILD)/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVIX_SANITIZE=ON
	cmake --build $(BUILD)/asan -j $(JOBS)
	cd $(BUILD)/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  bash $(CURDIR)/scripts/x11-session ctest --output-on-failure --timeout 300 -j $(JOBS)

build: deps
	cmake -S . -B $(BUILD)/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)/release -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD)/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVIX_BENCH=ON -DVIX_TESTS=OFF
	cmake --build $(BUILD)/bench -j $(JOBS) --target vix_bench
	$(BUILD)/bench/bin/vix_bench $(BENCH_ARGS)

# Each dialog and the starter's windows rendered offscreen from the real forms to $(BUILD)/screenshots/*.png.
screenshots: deps
	cmake -S . -B $(BUILD)/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)/release -j $(JOBS) --target vix_screenshots vix_starter_screenshots vix_vixui_screenshots
	$(BUILD)/release/bin/vix_screenshots $(BUILD)/screenshots
	$(BUILD)/release/bin/vix_starter_screenshots $(BUILD)/screenshots
	$(BUILD)/release/bin/vix_vixui_screenshots $(BUILD)/screenshots

# Fuzz targets as $(BUILD)/fuzz/<name>; run one with e.g. `build/fuzz/fuzz_pack_unpack fuzz/corpus/fuzz_pack_unpack`.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz-build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVIX_FUZZ=ON -DVIX_TESTS=OFF -DVIX_OUTPUT_DIR=$(abspath $(BUILD))/fuzz
	cmake --build $(BUILD)/fuzz-build -j $(JOBS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
