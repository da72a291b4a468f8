// Readable names for parameterised tests: gtest's own names and its
// printing of a case show the bytes of the case, pointers included, which
// change from build to build.
#pragma once

#include <string>

#include "emu/Adapters.h"

// "vga+mda" as a test name: "VgaPlusMda".
std::string TestName(const AdapterSetup& setup);

// A name generator for INSTANTIATE_TEST_SUITE_P whose cases have a `name`.
struct ByCaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return std::string(info.param.name);
    }
};
