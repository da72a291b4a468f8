// One-key answers: every question of the installer but the directory name.
#pragma once

#include "system/Text.h"

// Waits for a key, upper-cases it, echoes it, ends the line. The answer is
// also kept in State.Answer.
const Text& KeyAnswer();

// True when the answer is the one-character text "N".
bool IsNo(const Text& answer);
// True when the answer is the ESC key alone.
bool IsExit(const Text& answer);

// Clears the screen and ends the program: a question's answer gave up.
[[noreturn]] void EndFromQuestion();
