// The program: start-up, then the single road of control from the title
// picture to the end. Never returns; the machine ends the run.
#pragma once

[[noreturn]] void ProgramMain();
