BUILD ?= build
JOBS ?= $(shell nproc)
# Quiet: no "Entering directory" lines, from this make or the build's own.
MAKEFLAGS += --no-print-directory

.PHONY: all build test sanitize fuzz fuzz-build fuzz-smoke web web-test web-serve demo demo-image dos install package format format-check clean

all: build

# configure TREE GROUPS [CACHE-LINE CMAKE-ARGUMENTS PREFIX]: the Debian packages of
# GROUPS checked, the missing ones installed (tools/packages.txt; with
# VT3_NO_INSTALL=1 only named), then TREE configured unless cmake has once
# finished there (and its cache holds the CACHE-LINE and the WERROR setting). A
# configure that fails or is cut short leaves no mark and no cache behind,
# so the next make configures again.
define configure
@sh tools/packages.sh $(2)
@if [ ! -e $(1)/vt3-configured ] $(foreach line,$(3) $(WERROR_LINE),|| ! grep -qxF '$(line)' $(1)/CMakeCache.txt); then \
    rm -f $(1)/vt3-configured; \
    $(5) cmake -S . -B $(1) $(4) $(WERROR_ARGS) && touch $(1)/vt3-configured || { rm -f $(1)/CMakeCache.txt; exit 1; }; \
fi
endef

# WERROR=1 (as CI builds): a compiler warning in the project's own code
# fails the build. A tree follows the setting of the make that uses it.
WERROR_SETTING = $(if $(WERROR),ON,OFF)
WERROR_ARGS = -DVT3_WERROR=$(WERROR_SETTING)
WERROR_LINE = VT3_WERROR:BOOL=$(WERROR_SETTING)

# The test suites and GoogleTest only for make test and make sanitize.
TESTING = BUILD_TESTING:BOOL=ON

build:
	$(call configure,$(BUILD),build)
	@cmake --build $(BUILD) -j $(JOBS)

test:
	$(call configure,$(BUILD),build test,$(TESTING),-DBUILD_TESTING=ON)
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The native program and the unit, emulator and scenario tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer in their own build tree;
# any finding stops the run with a failure.
SANITIZE_BUILD ?= build-asan
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
SANITIZE_SUITES = unit_tests emu_tests scenario_tests

sanitize:
	$(call configure,$(SANITIZE_BUILD),build test,$(TESTING),-DBUILD_TESTING=ON -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS) -O1" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)")
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target vt3 $(SANITIZE_SUITES)
	@for suite in $(SANITIZE_SUITES); do \
	    echo "== $$suite (sanitized)"; \
	    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	        $(SANITIZE_BUILD)/tests/$$suite --gtest_brief=1 || exit 1; \
	done
	@echo "== vt3 --demo --headless (sanitized)"
	@$(SANITIZE_BUILD)/src/host/vt3 --demo --headless --dos-runner none --keys 'xYYC<Enter>x' >/dev/null

# The fuzz targets of fuzz/, built with clang and libFuzzer in their own
# tree; make fuzz runs each for FUZZ_TIME seconds, fuzz-smoke briefly.
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 60
FUZZ_SMOKE_TIME ?= 15

fuzz-build:
	$(call configure,$(FUZZ_BUILD),build test,,-DCMAKE_CXX_COMPILER=clang++ -DVT3_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_TIME)

fuzz-smoke: fuzz-build
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_TIME)

# The web build with Debian's emscripten, in its own tree: the module for a
# page (vt3.js, vt3.wasm) and the unit, emulator and scenario suites as
# WebAssembly; make web-test runs them under node. em++ runs its tools with
# this machine's node, which finds Debian's node modules (acorn) only when
# told where they are.
WEB_BUILD ?= build-web
WEB_NODE_PATH ?= $(patsubst %/acorn/package.json,%,$(shell dpkg -L node-acorn 2>/dev/null | grep '/acorn/package.json$$'))
WEB_ENV = NODE_PATH=$(WEB_NODE_PATH)

web:
	$(call configure,$(WEB_BUILD),build web,,-DCMAKE_BUILD_TYPE=Release,$(WEB_ENV) emcmake)
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# The page's browser tests hold its screen against the native build's
# snapshots; its JavaScript is type-checked and linted (label lint).
web-test: web build
	@sh tools/packages.sh test
	cd $(WEB_BUILD) && ctest -L 'wasm|browser|lint' --output-on-failure -j $(JOBS)

# The page (the folder $(WEB_BUILD)/page) on localhost; the address is
# printed. WEB_PORT=0 takes a free port.
WEB_PORT ?= 8024
web-serve: web
	node tools/web/serve.js $(WEB_BUILD)/page $(WEB_PORT)

# The installer on a fresh copy of the demonstration disk, in this terminal;
# with DEMO_KEYS (make demo DEMO_KEYS='xYYC<Enter>x') a headless run of
# those keys instead.
DEMO_RUN = $(if $(DEMO_KEYS),--headless --keys "$$DEMO_KEYS")
# Status 5 (the game not run, where DOSBox has no window) is the summary's to
# explain; the demonstration itself went well.
DEMO_OUTCOME = || [ $$? -eq 5 ]
# Without a terminal the keys must come from DEMO_KEYS.
DEMO_TERMINAL = $(if $(DEMO_KEYS),,@[ -t 0 ] && [ -t 1 ] || { echo "make $@: no terminal to play in; give the keys to type with DEMO_KEYS, such as make $@ DEMO_KEYS='xYYC<Enter>x'" >&2; exit 2; })
demo:
	$(call configure,$(BUILD),build)
	@cmake --build $(BUILD) -j $(JOBS) --target vt3
	$(DEMO_TERMINAL)
	@$(BUILD)/src/host/vt3 --demo $(DEMO_RUN) $(DEMO_OUTCOME)

# The same, with drive A the demonstration diskette image VT3DEMO.IMG.
demo-image:
	$(call configure,$(BUILD),build)
	@cmake --build $(BUILD) -j $(JOBS) --target vt3
	$(DEMO_TERMINAL)
	@$(BUILD)/src/host/vt3 --demo --drive A=$(BUILD)/src/host/VT3DEMO.IMG $(DEMO_RUN) $(DEMO_OUTCOME)

# bin/vt3, share/vt3 (the demonstration disk), the man page and the README
# under PREFIX (default /usr/local); DESTDIR is honoured.
install: build
	@cmake --install $(BUILD) --strip $(if $(PREFIX),--prefix $(PREFIX))

# A Debian package of the same files, in $(BUILD).
package: build
	@cd $(BUILD) && cpack -G DEB

# VT3.COM and the helpers of the DOSBox tests, in $(BUILD)/src/realmode.
dos:
	$(call configure,$(BUILD),build)
	@cmake --build $(BUILD) -j $(JOBS) --target VT3_com KEYS_com SNAP_com SCREEN_com

# Every C++ source in the project's own style (.clang-format); CI runs format-check.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')
format:
	@clang-format -i $(FORMAT_FILES)

format-check:
	@clang-format --dry-run --Werror $(FORMAT_FILES)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
