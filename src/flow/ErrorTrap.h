// The trapped-error mechanism: a failing file or directory operation records
// a pending error; the Check after it hands control to the armed recovery
// point. Transfers are explicit: Check returns false when the running step
// must be abandoned, and the step returns false to its caller, up to the main
// sequence, which asks TakenPoint() where to go next.
//
// The trap is shared state used from below: the file layer (launcher/) and
// the directory services and error report (system/) record into it, and the
// main sequence here reads it. So system -> launcher -> flow -> system
// include each other in a circle, on purpose.
#pragma once

#include <stdint.h>

enum class RecoveryPoint : uint8_t {
    None,              // the standard error report
    InstallerEntry,    // the installer road from its opening
    DiskProblem,       // the disk-problem screen
    DirectoryProblem,  // the directory-problem screen
    Continue,          // nothing shown; the step goes on, the error stays pending
};

struct ErrorTrapState {
    RecoveryPoint armed = RecoveryPoint::None;
    uint8_t errorNumber = 0;                    // 0: no error pending
    uint8_t fileNumber = 0;                     // 1 to 4 for a file operation, else 0
    bool ending = false;                        // set by EndProgram: every Check passes
    RecoveryPoint taken = RecoveryPoint::None;  // where the last failing Check went
};

extern ErrorTrapState Trap;

void Arm(RecoveryPoint point);
void Record(uint8_t errorNumber, uint8_t fileNumber);
void ClearError();
inline bool ErrorPending() {
    return Trap.errorNumber != 0;
}

// True: go on right after the Check (no error, the report's Continue, or the
// continue point). False: the armed point takes over; abandon the step.
[[nodiscard]] bool Check();

// The recovery point that took over at the last Check that returned false.
RecoveryPoint TakenPoint();
