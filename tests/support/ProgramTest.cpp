/*
 * Runs program code on an emulated machine built by the first call that needs it, so config must
 * be filled in before keys are typed, the program runs or the screen is read.
 */
#include "support/ProgramTest.h"

#include "console/Console.h"
#include "emu/KeyCodes.h"
#include "flow/ProgramReset.h"

void ProgramTest::SetUp() {
    ResetProgramState();
}

EmulatedPc& ProgramTest::pc() {
    if (!machine) Boot();
    return *machine;
}

void ProgramTest::Boot() {
    machine = std::make_unique<EmulatedPc>(config);
}

void ProgramTest::Keys(const std::vector<KeyStroke>& keys) {
    for (KeyStroke k : keys) pc().keyboard().Push(k);
}

void ProgramTest::Type(const std::string& text) {
    for (char c : text) pc().keyboard().Push(Keys::CharKey(c));
}

std::vector<uint8_t> ProgramTest::ScreenBytes() {
    // The leading :: picks the constant; the plain name would mean this method.
    std::vector<uint8_t> cells(::ScreenBytes);
    for (int i = 0; i < ::ScreenBytes; ++i)
        cells[i] = pc().memory().Byte(Con.videoSegment, static_cast<uint16_t>(i));
    return cells;
}

std::string ProgramTest::Row(int row) {
    return ScreenRow(ScreenBytes().data(), row, Blanks::Cut);
}
