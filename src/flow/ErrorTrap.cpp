/*
 * Keeps one pending error and one armed recovery point, and at a check turns the pair into going
 * on or a false return whose destination can be read afterwards.
 */
#include "flow/ErrorTrap.h"

#include "system/ErrorReport.h"

ErrorTrapState Trap;

void Arm(RecoveryPoint point) {
    Trap.armed = point;
}

void Record(uint8_t errorNumber, uint8_t fileNumber) {
    Trap.errorNumber = errorNumber;
    Trap.fileNumber = fileNumber;
}

void ClearError() {
    Trap.errorNumber = 0;
    Trap.fileNumber = 0;
}

bool Check() {
    if (Trap.ending || !ErrorPending()) return true;
    switch (Trap.armed) {
        case RecoveryPoint::None:
            StandardErrorReport();  // returns only when the user continues
            return true;
        case RecoveryPoint::Continue:
            return true;
        default:
            // Copied, so that a later Arm does not change what TakenPoint answers.
            Trap.taken = Trap.armed;
            return false;
    }
}

RecoveryPoint TakenPoint() {
    return Trap.taken;
}
