// What backs a drive: a confined host directory, or memory (for tests).
#pragma once

class Volume {
public:
    virtual ~Volume() = default;
};
