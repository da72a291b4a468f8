/*
 * Fetches a drive's free or total space from DOS as an exact signed byte count, and turns such
 * counts into decimal text. Negative results are passed on and printed like the others, so callers
 * can tell special cases by sign.
 */
#include "installer/DiskSize.h"

#include "pc/Machine.h"

DiskSize DriveSpace(int16_t code) {
    const uint8_t selector = static_cast<uint8_t>(code);
    const bool total = selector >= 100;
    const FreeSpace r = Pc().DosGetFreeSpace(total ? selector - 100 : selector);
    if (r.ax == 0xFFFF) return -1;  // an invalid drive: the factors -1, 1 and 1
    // 40000 clusters read as a signed word become -25536, which makes the product negative.
    const int16_t clusters = static_cast<int16_t>(total ? r.dx : r.bx);
    // The first factor is widened before multiplying, so the product is formed in 64 bits rather
    // than overflowing a 16-bit int.
    return DiskSize{static_cast<int16_t>(r.ax)} * clusters * static_cast<int16_t>(r.cx);
}

namespace {

const uint64_t PowersOfTen[] = {
    1000000000000000000ull,
    100000000000000000ull,
    10000000000000000ull,
    1000000000000000ull,
    100000000000000ull,
    10000000000000ull,
    1000000000000ull,
    100000000000ull,
    10000000000ull,
    1000000000ull,
    100000000ull,
    10000000ull,
    1000000ull,
    100000ull,
    10000ull,
    1000ull,
    100ull,
    10ull,
    1ull,
};

}  // namespace

void AppendDiskSize(Text& out, DiskSize value) {
    out.Append(value < 0 ? '-' : ' ');
    // Negating after the unsigned cast also gives the lowest int64_t a valid magnitude.
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Digits by subtraction, since real mode has no 64-bit division helper.
    bool started = false;
    for (uint64_t power : PowersOfTen) {
        char digit = '0';
        while (magnitude >= power) {
            magnitude -= power;
            ++digit;
        }
        // Leading zeros are dropped, but the units digit stays: 0 gives " 0 " and 105 gives " 105
        // ".
        started = started || digit != '0' || power == 1;
        if (started) out.Append(digit);
    }
    out.Append(' ');
}
