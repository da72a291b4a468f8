/*
 * Formats a signed integer by collecting its digits backwards.
 */
#include "system/Text.h"

void AppendNumber(Text& out, int32_t value) {
    // Unsigned negation keeps -2147483648 defined; its ten digits exactly fill the buffer.
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    out.Append(value < 0 ? '-' : ' ');
    char digits[10];
    uint8_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n) out.Append(digits[--n]);
    out.Append(' ');
}
