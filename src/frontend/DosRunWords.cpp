/*
 * Puts the end of a DOS run into a summary sentence and a line for the PC's screen, which stays
 * empty after a normal end or a stop by the user.
 */
#include "frontend/DosRunWords.h"

DosRunWords DescribeDosRun(const std::string& program, const std::string& place, bool exactCode,
                           const DosRunEnd& end, const std::string& stopped) {
    const std::string ranIn = program + " ran in " + place;
    switch (end.how) {
        case DosRunEnd::How::Ended: {
            if (end.exitCode == 0) return {ranIn + " and ended normally.", ""};
            // A runner that knows only success or failure may pass any nonzero exitCode; the
            // number is then left out of both texts.
            const std::string code = exactCode ? "error code " + std::to_string(end.exitCode)
                                               : "an error code (1 or more)";
            return {ranIn + " and failed: it ended with " + code + ".",
                    program + " ended with " + code};
        }
        case DosRunEnd::How::NotStarted:
            return {program + " was not run: " + end.cause + ".",
                    "Cannot run " + program + ": " + end.cause};
        case DosRunEnd::How::Stopped:
            return {ranIn + " and " + stopped + ".", ""};
        case DosRunEnd::How::Failed:
            break;
    }
    return {program + " failed: " + end.cause + ".", program + " did not finish: " + end.cause};
}
