# ZOLT front door: `make run` starts the viewer, `make test` runs every test.
# Both set up the machine first (scripts/install-deps) and build with CMake + Ninja.

BUILD_TYPE ?= RelWithDebInfo
ifeq ($(SANITIZE),1)
BUILD ?= build-san
CMAKE_FLAGS += -DZOLT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else ifeq ($(TSAN),1)
# ThreadSanitizer: the renderer's tests, the identity of frames on any number of threads
# among them, which are the code that runs on more than one thread.
BUILD ?= build-tsan
CMAKE_FLAGS += -DZOLT_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
CTEST_ARGS += -L 'render|threads'
else
BUILD ?= build
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
endif
ifeq ($(WERROR),1)
CMAKE_FLAGS += -DZOLT_WERROR=ON
else
CMAKE_FLAGS += -DZOLT_WERROR=OFF
endif
JOBS ?= $(shell nproc)
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 1
FUZZ_MERGE ?= 0
FUZZ_SEED ?=
PREFIX ?= /usr/local
DEB_BUILD ?= build/deb
WEB_BUILD ?= build-web

.PHONY: all deps configure build run test bench web bench-web fuzz fuzz-merge fuzz-smoke soak install uninstall deb format format-check clean

all: build

deps:
	@bash scripts/install-deps

# The build folder remembers the flags it was configured with; other flags (WERROR=1 on a
# folder configured without it) configure it again.
$(BUILD)/.flags: FORCE
	@mkdir -p $(BUILD); echo '$(CMAKE_FLAGS)' | cmp -s - $@ || echo '$(CMAKE_FLAGS)' > $@

$(BUILD)/build.ninja: $(BUILD)/.flags
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

FORCE:

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/run && ../bin/zolt $(ARGS)

# The page's tests run when the page has been built (make web); a built page is brought up to
# date first, so that they never test an old one.
WEB_REFRESH := $(if $(and $(wildcard $(WEB_BUILD)/build.ninja),$(filter build,$(BUILD))),web)

test: build $(WEB_REFRESH)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_ARGS)

bench: build
	@for b in $$(cat $(BUILD)/benchmarks.txt); do echo "== $$b"; (cd $(BUILD)/run && ../bin/$$b --benchmark_counters_tabular=true) || exit 1; done

# The page: the viewer for wasm32-wasi in $(WEB_BUILD)/, the page with the run folder's data
# in build/web/ (the desktop build makes the data). Serve build/web/ with any static server.
web: build
	@mkdir -p $(WEB_BUILD); echo '$(WERROR)' | cmp -s - $(WEB_BUILD)/.werror || { echo '$(WERROR)' > $(WEB_BUILD)/.werror; rm -f $(WEB_BUILD)/build.ninja; }
	@[ -f $(WEB_BUILD)/build.ninja ] || cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake $(filter -DZOLT_WERROR=%,$(CMAKE_FLAGS))
	cmake --build $(WEB_BUILD) -j $(JOBS)
	bash web/assemble $(WEB_BUILD) build/run build/web

# The page's frame against the desktop's one-thread frame, in one run (node and headless Chromium).
bench-web: web
	node web/bench.mjs build/bin/zolt_web_bench $(WEB_BUILD)/bin/zolt_web_bench.wasm build/web

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DZOLT_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target zolt_fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_PARALLEL=$(FUZZ_PARALLEL) FUZZ_MERGE=$(FUZZ_MERGE) FUZZ_SEED=$(FUZZ_SEED) \
	  bash fuzz/run-all $(FUZZ_BUILD)

# A run that keeps what it found: merged into fuzz/corpus/<target>/, to be committed.
fuzz-merge:
	$(MAKE) fuzz FUZZ_MERGE=1

fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=5

# The long monkey run, always in the sanitizer build.
soak: deps
	$(MAKE) build SANITIZE=1
	bash tests/soak/run build-san 200000

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package: dpkg-buildpackage on a copy of the tracked sources in $(DEB_BUILD), so
# that what it makes lands there too; then lintian (no error, no warning) and a look inside.
deb: deps
	rm -rf $(DEB_BUILD) && mkdir -p $(DEB_BUILD)/zolt
	git ls-files -z | tar --null -T - -cf - | tar -xf - -C $(DEB_BUILD)/zolt
	cd $(DEB_BUILD)/zolt && DEB_BUILD_OPTIONS=parallel=$(JOBS) dpkg-buildpackage -us -uc -b
	lintian --fail-on error,warning $(DEB_BUILD)/zolt_*.changes
	bash scripts/check-deb $(DEB_BUILD)/zolt_*.deb

# Takes away what the last `make install` from this build put in place (DESTDIR as it had).
uninstall:
	cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P cmake/uninstall.cmake

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-san build-tsan build-fuzz build-web
