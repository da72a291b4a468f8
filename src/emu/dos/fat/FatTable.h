// The file allocation table of a FAT12 or FAT16 volume, held in memory:
// cluster chains read with every walk bounded, so a damaged table gives an
// error instead of a loop, and changes remembered for writing back.
#pragma once

#include <stdint.h>

#include <vector>

#include "emu/dos/fat/FatLayout.h"

class FatTable {
  public:
    // `bytes` is one copy of the table as the image holds it.
    FatTable(const FatLayout& layout, std::vector<uint8_t> bytes);

    uint32_t Get(uint32_t cluster) const;
    void Set(uint32_t cluster, uint32_t value);
    bool IsEnd(uint32_t value) const { return value >= endMark_; }
    uint32_t EndMark() const { return endMark_ | 0x7; }
    // Whether `cluster` numbers a data cluster of the volume.
    bool InRange(uint32_t cluster) const { return cluster >= 2 && cluster < clusterCount_ + 2; }

    // The clusters of the chain from `first`, at most `limit` of them: 0, or
    // a DOS error when the chain runs out of range, into a free or bad
    // cluster, or back into itself (a loop).
    uint16_t Chain(uint32_t first, std::vector<uint32_t>& clusters,
                   uint32_t limit = UINT32_MAX) const;
    uint32_t FreeCount() const { return freeCount_; }
    // A free cluster, searched from the last one taken or freed, whichever
    // is lower; 0 when none.
    uint32_t FindFree();
    // Frees the chain from `first` as far as it is sound.
    void FreeChain(uint32_t first);

    // The bytes of the table changed and not yet written: [from, to). They
    // stay marked until ChangesWritten(), so a write that fails is made again.
    bool Changes(uint32_t& from, uint32_t& to) const;
    void ChangesWritten();
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
    int bits_;
    uint32_t clusterCount_;
    uint32_t endMark_;
    uint32_t badMark_;
    uint32_t nextFree_ = 2;
    uint32_t freeCount_ = 0;
    uint32_t changedFrom_ = UINT32_MAX, changedTo_ = 0;
};
