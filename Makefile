# Entry points: make run, make test, make tsan, make bench, make package, make fuzz. Each one installs
# what is missing first.
# make run-test-app serves the test application of the browser tests (tests/browser_app) on port 8077.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
ARGS ?=
# ccache, when the machine has it, makes rebuilds in fresh build folders fast.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

# Seconds each fuzz target runs in make fuzz (FUZZ_SECONDS=600 for a long run).
FUZZ_SECONDS ?= 60

.PHONY: setup run run-test-app test tsan bench package fuzz clean

setup:
	@bash tools/setup.sh

run: setup
	@cmake -S . -B build/release $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_TESTS=OFF >/dev/null
	@cmake --build build/release -j$(JOBS) --target zelgui-server
	./build/release/app/zelgui-server $(ARGS)

run-test-app: setup
	@cmake -S . -B build/testapp $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build/testapp -j$(JOBS) --target zelgui-test-app
	./build/testapp/tests/browser_app/zelgui-test-app $(ARGS)

test: setup
	@cmake -S . -B build/asan $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug -DZEL_SANITIZE=asan -DZEL_BUILD_BENCH=ON >/dev/null
	@cmake --build build/asan -j$(JOBS)
	cd build/asan && ctest --output-on-failure -j$(JOBS)

tsan: setup
	@cmake -S . -B build/tsan $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug -DZEL_SANITIZE=tsan >/dev/null
	@cmake --build build/tsan -j$(JOBS)
	cd build/tsan && ctest --output-on-failure -L threading

bench: setup
	@cmake -S . -B build/bench $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_BENCH=ON >/dev/null
	@cmake --build build/bench -j$(JOBS)
	bash bench/run.sh

# The libFuzzer targets of tests/fuzz, built with clang (AddressSanitizer + UBSan) in build/fuzz,
# each run for FUZZ_SECONDS. make test replays their inputs in the normal build.
fuzz:
	@ZEL_SETUP_FUZZ=1 bash tools/setup.sh
	@cmake -S . -B build/fuzz $(LAUNCHER) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DZEL_SANITIZE=fuzz \
	  -DZEL_BUILD_TESTS=OFF >/dev/null
	@cmake --build build/fuzz -j$(JOBS) --target $(addprefix fuzz_,$(or $(FUZZ_TARGETS),url_params description \
	  http_dates paths static_files js_quote response_head))
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_TARGETS="$(FUZZ_TARGETS)" bash tests/fuzz/run.sh

# The Debian package (build/package/zelgui_<version>_<arch>.deb): see deploy/README.md.
package: setup
	@cmake -S . -B build/package $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_TESTS=OFF -DZEL_DEFAULT_HOME=/usr/share/zelgui/ >/dev/null
	@cmake --build build/package -j$(JOBS) --target zelgui-server
	cd build/package && cpack -G DEB

clean:
	rm -rf build
