// A whole run of the program with a fuzzed launch record (VX3.DAT): the
// first byte picks the adapter and the keys, the rest is the file.
#include "support/FuzzMachine.h"
#include "support/WholeRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    WholeRun run;
    run.setup = data[0];
    run.title = PlainTitle();
    run.record = std::vector<uint8_t>(data + 1, data + size);
    RunWhole(run);
    return 0;
}
