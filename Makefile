BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build test demo clean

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

# VT3.COM and the helpers of the DOSBox tests, in $(BUILD)/src/dos.
dos: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target VT3_com KEYS_com SNAP_com

clean:
	rm -rf $(BUILD)
