// Pauses and speaker tones, both busy waits counted in delay units.
#pragma once

#include <stdint.h>

constexpr uint16_t DelayUnitSteps = 300;

void Delay(uint16_t units);
void Tone(uint16_t frequency, uint16_t duration);
// Two tones, 500 Hz then 300 Hz, 200 units each: a rejected answer or a
// problem screen.
void ErrorBeep();
