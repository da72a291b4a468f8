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

clean:
	rm -rf $(BUILD)
