/*
 * Keeps a FAT12 or FAT16 table in memory, packing and unpacking its entries and following,
 * allocating and freeing cluster chains. Get and Set are the only places that know the entry
 * width; the chain methods build on them. Set also maintains the free count, the search start and
 * the span of changed bytes, so changes must go through it. Changes reports that span to the
 * writer, and ChangesWritten clears it afterwards.
 */
#include "emu/dos/fat/FatTable.h"

#include <algorithm>

#include "emu/dos/DosPath.h"

FatTable::FatTable(const FatLayout& layout, std::vector<uint8_t> bytes)
    : bytes_(std::move(bytes)),
      bits_(layout.fatBits),
      clusterCount_(layout.clusterCount),
      endMark_(layout.fatBits == 12 ? 0xFF8 : 0xFFF8),
      badMark_(layout.fatBits == 12 ? 0xFF7 : 0xFFF7) {
    for (uint32_t c = 2; c < clusterCount_ + 2; ++c)
        if (Get(c) == 0) ++freeCount_;
}

uint32_t FatTable::Get(uint32_t cluster) const {
    if (bits_ == 16) {
        size_t at = static_cast<size_t>(cluster) * 2;
        // An entry beyond the table's bytes reads as bad, so it is not counted as free, not handed
        // out by FindFree, and ends Chain with an error.
        if (at + 1 >= bytes_.size()) return badMark_;
        return static_cast<uint32_t>(bytes_[at] | bytes_[at + 1] << 8);
    }
    // Two 12-bit entries share three bytes. Cluster 2 takes the low 12 bits of bytes 3 and 4,
    // cluster 3 the high 12 bits of bytes 4 and 5.
    size_t at = static_cast<size_t>(cluster) + cluster / 2;
    if (at + 1 >= bytes_.size()) return badMark_;
    uint32_t pair = static_cast<uint32_t>(bytes_[at] | bytes_[at + 1] << 8);
    return cluster & 1 ? pair >> 4 : pair & 0xFFF;
}

void FatTable::Set(uint32_t cluster, uint32_t value) {
    size_t at =
        bits_ == 16 ? static_cast<size_t>(cluster) * 2 : static_cast<size_t>(cluster) + cluster / 2;
    if (at + 1 >= bytes_.size()) return;
    if (InRange(cluster)) {
        // The old value must be read before the bytes below change, or the free count would drift.
        const bool wasFree = Get(cluster) == 0;
        if (wasFree && value != 0) --freeCount_;
        if (!wasFree && value == 0) ++freeCount_;
    }
    if (bits_ == 16) {
        bytes_[at] = static_cast<uint8_t>(value);
        bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
    } else if (cluster & 1) {
        // Half of this byte belongs to the neighbouring entry and is kept. Setting cluster 3 to
        // 0x123 puts 3 in the high half of byte 4 and 0x12 in byte 5.
        bytes_[at] = static_cast<uint8_t>((bytes_[at] & 0x0F) | (value << 4 & 0xF0));
        bytes_[at + 1] = static_cast<uint8_t>(value >> 4);
    } else {
        bytes_[at] = static_cast<uint8_t>(value);
        bytes_[at + 1] = static_cast<uint8_t>((bytes_[at + 1] & 0xF0) | (value >> 8 & 0x0F));
    }
    changedFrom_ = std::min(changedFrom_, static_cast<uint32_t>(at));
    changedTo_ = std::max(changedTo_, static_cast<uint32_t>(at + 2));
    if (value == 0 && cluster < nextFree_) nextFree_ = cluster;
}

uint16_t FatTable::Chain(uint32_t first, std::vector<uint32_t>& clusters, uint32_t limit) const {
    clusters.clear();
    std::vector<bool> seen(clusterCount_ + 2);
    uint32_t cluster = first;
    while (clusters.size() < limit) {
        if (!InRange(cluster)) return DosError::GeneralFailure;
        // A cluster met twice: the chain goes round in a loop.
        if (seen[cluster]) return DosError::GeneralFailure;
        seen[cluster] = true;
        clusters.push_back(cluster);
        uint32_t next = Get(cluster);
        if (IsEnd(next)) return 0;
        if (next == 0 || next == badMark_) return DosError::GeneralFailure;
        cluster = next;
    }
    // Reaching `limit` is a success; the rest of the chain is left unchecked.
    return 0;
}

uint32_t FatTable::FindFree() {
    if (freeCount_ == 0) return 0;
    for (uint32_t n = 0; n < clusterCount_; ++n) {
        // Wraps round past the last cluster: with 10 clusters, numbered 2 to 11, and nextFree_ at
        // 11, the second try is cluster 2. The cluster found stays free until the caller sets it.
        uint32_t c = 2 + (nextFree_ - 2 + n) % clusterCount_;
        if (Get(c) == 0) {
            nextFree_ = c + 1 < clusterCount_ + 2 ? c + 1 : 2;
            return c;
        }
    }
    return 0;
}

void FatTable::FreeChain(uint32_t first) {
    uint32_t cluster = first;
    for (uint32_t n = 0; n < clusterCount_ && InRange(cluster); ++n) {
        uint32_t next = Get(cluster);
        // A chain that loops back meets a cluster already set to 0 and stops here.
        if (next == 0 || next == badMark_) return;
        Set(cluster, 0);
        if (IsEnd(next)) return;
        cluster = next;
    }
}

bool FatTable::Changes(uint32_t& from, uint32_t& to) const {
    if (changedFrom_ >= changedTo_) return false;
    from = changedFrom_;
    to = std::min<uint32_t>(changedTo_, static_cast<uint32_t>(bytes_.size()));
    return true;
}

void FatTable::ChangesWritten() {
    // An empty span, from above to, lets the next Set's min and max start afresh.
    changedFrom_ = UINT32_MAX;
    changedTo_ = 0;
}
