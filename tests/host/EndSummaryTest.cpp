// The summary's lines broken to a terminal's width: at blanks only, a word
// longer than the width on a line of its own, columns counted in
// characters, not bytes.
#include <gtest/gtest.h>

#include <string>

#include "frontend/EndSummary.h"

namespace {

TEST(EndSummary, LinesBreakAtBlanksToTheWidth) {
    const struct {
        const char* text;
        size_t width;
        const char* wrapped;
    } cases[] = {
        {"vt3: one two three", 0, "vt3: one two three\n"},
        {"vt3: one two three", 18, "vt3: one two three\n"},
        {"vt3: one two three", 17, "vt3: one two\n     three\n"},
        {"vt3: one two three", 12, "vt3: one two\n     three\n"},
        {"vt3: /a/very/long/path/name here", 10, "vt3:\n     /a/very/long/path/name\n     here\n"},
        {"vt3: ═══ ═══ ═══", 13, "vt3: ═══ ═══\n     ═══\n"},
        {"vt3: two  blanks", 80, "vt3: two  blanks\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrapWords(c.text, c.width, "     "), c.wrapped) << c.text << " at " << c.width;
}

}  // namespace
