BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build test demo demo-image dos install package format format-check clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The installer on a fresh copy of the demonstration disk, in this terminal.
demo: build
	$(BUILD)/src/host/vt3 --demo

# The same, with drive A the demonstration diskette image VT3DEMO.IMG.
demo-image: build
	$(BUILD)/src/host/vt3 --demo --drive A=$(BUILD)/src/host/VT3DEMO.IMG

# bin/vt3, share/vt3 (the demonstration disk), the man page and the README
# under PREFIX (default /usr/local); DESTDIR is honoured.
install: build
	cmake --install $(BUILD) --strip $(if $(PREFIX),--prefix $(PREFIX))

# A Debian package of the same files, in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

# VT3.COM and the helpers of the DOSBox tests, in $(BUILD)/src/realmode.
dos: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target VT3_com KEYS_com SNAP_com

# Every C++ source in the project's own style (.clang-format); CI runs format-check.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')
format:
	@clang-format -i $(FORMAT_FILES)

format-check:
	@clang-format --dry-run --Werror $(FORMAT_FILES)

clean:
	rm -rf $(BUILD)
