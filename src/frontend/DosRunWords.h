// How a DOS program handed to a runner ended, said alike by every front end:
// the summary's line, and the DOS-style line the PC's screen shows when it
// went wrong.
#pragma once

#include <string>

struct DosRunEnd {
    enum class How {
        Ended,       // the program ran and ended; exitCode says how
        NotStarted,  // the runner could not be started
        Stopped,     // the user ended the runner from the front end
        Failed,      // the runner ended without running the program to its end
    };
    How how = How::Ended;
    int exitCode = 0;   // Ended: 0, or the error code
    std::string cause;  // NotStarted, Failed: what happened, in words
};

struct DosRunWords {
    std::string summary;
    std::string screenLine;  // empty when the program ended well
};

// `place`: where it ran ("DOSBox (dosbox)", "DOSBox in this page");
// `exactCode`: the runner tells the program's error code (DOSBox tells only
// "1 or more"); `stopped`: how a Stopped run is said ("was ended from the page").
DosRunWords DescribeDosRun(const std::string& program, const std::string& place, bool exactCode,
                           const DosRunEnd& end, const std::string& stopped = "");
