/*
 * Builds the text of a run's events, each a word followed by its values.
 */
#include "frontend/SnapshotEvents.h"

#include <cstdio>

namespace {

constexpr uint64_t StepsPerUnit = 300;  // one delay unit's counting loop

}  // namespace

std::string KeyEvent(const std::vector<uint8_t>& bytes) {
    std::string out = "key ";
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        out += two;
    }
    return out;
}

std::string CommandEvent(const std::string& line) {
    return "command " + line;
}

std::string ToneEvent(uint32_t frequency, uint64_t steps) {
    // Whole units only: 60000 steps give 200, and a remainder under 300 is dropped.
    return "tone " + std::to_string(frequency) + " " + std::to_string(steps / StepsPerUnit);
}
