// A whole run of the program with a fuzzed title picture (VX3.SCR): the
// first byte picks the adapter and the keys, the rest is the file.
#include "support/FuzzMachine.h"
#include "support/WholeRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    WholeRun run;
    run.setup = data[0];
    run.title.assign(data + 1, data + size);
    if (data[0] & 0x80) run.record = PlainRecord();
    RunWhole(run);
    return 0;
}
