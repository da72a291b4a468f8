/*
 * Polls the keyboard until a key arrives and keeps the upper-cased answer in State.Answer; the
 * returned reference points there, so the next question overwrites it.
 */
#include "installer/KeyAnswer.h"

#include "console/Console.h"
#include "flow/State.h"
#include "system/EndProgram.h"

const Text& KeyAnswer() {
    Text& answer = State.Answer;
    do {
        ReadKeyNoWait(answer);
    } while (answer.Empty());
    for (uint8_t i = 0; i < answer.length; ++i)
        if (answer.bytes[i] >= 'a' && answer.bytes[i] <= 'z') answer.bytes[i] -= 32;
    WriteText(answer);
    NewLine();
    return answer;
}

// Lower-case "n" matches only because KeyAnswer has already upper-cased it.
bool IsNo(const Text& answer) {
    return answer == "N";
}

bool IsExit(const Text& answer) {
    return answer == "\x1b";
}

void EndFromQuestion() {
    ClearWindow();
    EndProgram();
}
