/*
 * Names the graphics card found in State.AdapterCode and asks the user to confirm it, or to
 * install anyway when it is neither EGA nor VGA. A "no" kept in State.ConfirmAnswer leads to a
 * second dialogue, where the user picks the card by letter.
 */
#include "console/Console.h"
#include "flow/State.h"
#include "installer/Installer.h"
#include "installer/KeyAnswer.h"
#include "system/Sound.h"

namespace {

bool IsIn(uint16_t code, const uint16_t (&codes)[6]) {
    for (uint16_t c : codes)
        if (c == code) return true;
    return false;
}

const uint16_t EgaCodes[6] = {0x01, 0x02, 0x11, 0x12, 0x21, 0x22};
const uint16_t VgaCodes[6] = {0x04, 0x05, 0x14, 0x15, 0x24, 0x25};

}  // namespace

void AdapterConfirmation() {
    WriteText("Your computer has ");
    const uint16_t code = State.AdapterCode;
    // Code 0x15 is in VgaCodes, so it is announced as a VGA; 0x03 is in neither table and takes
    // the other branch.
    if (IsIn(code, EgaCodes) || IsIn(code, VgaCodes)) {
        WriteText(IsIn(code, EgaCodes) ? "an EGA " : "a VGA ");
        // A VGA runs the game's EGA graphics, so both are recorded as EGA.
        State.AdapterName = "EGA";
        WriteText("graphics card.");
        NewLine();
        NewLine();
        WriteText("Is this correct? (Y/N) ");
        State.ConfirmAnswer = KeyAnswer();
        NewLine();
    } else {
        WriteText("some graphics card other than an EGA or VGA.  This version");
        NewLine();
        WriteText("of Vantorix III requires EGA or VGA.  Install anyway? ");
        if (IsNo(KeyAnswer())) EndFromQuestion();
    }

    // The body does not change ConfirmAnswer, so E or V leaves by the return, while another key,
    // say X, beeps and starts again from the first question.
    while (IsNo(State.ConfirmAnswer)) {
        NewLine();
        WriteText("This version of Vantorix III requires EGA or VGA graphics capability.");
        NewLine();
        WriteText("Does your system have one of these? (Y/N) ");
        if (IsNo(KeyAnswer())) EndFromQuestion();
        NewLine();
        WriteText("Is your system a [E]GA or [V]GA? ");
        const Text& kind = KeyAnswer();
        NewLine();
        if (kind == "E" || kind == "V") {
            State.AdapterName = "EGA";
            return;
        }
        ErrorBeep();
    }
}
