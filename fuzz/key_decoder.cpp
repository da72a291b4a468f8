// The terminal key decoder: the first byte picks where the bytes are split
// into two reads, the rest is what the terminal sent. Bytes read in two
// parts give the keys they give in one, everything is used once no more
// bytes follow, and no key is the empty pair (0, 0).
#include <cstdlib>
#include <string_view>

#include "host/KeyDecoder.h"

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

bool SameKeys(const std::vector<KeyStroke>& a, const std::vector<KeyStroke>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].ch != b[i].ch || a[i].scan != b[i].scan) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = data[0] % (bytes.size() + 1);

    const KeyDecoding whole = DecodeKeys(bytes, true);
    Require(whole.used == bytes.size());
    for (const KeyStroke& k : whole.keys) Require(k.ch != 0 || k.scan != 0);

    const KeyDecoding first = DecodeKeys(bytes.substr(0, cut), false);
    Require(first.used <= cut);
    const KeyDecoding second = DecodeKeys(bytes.substr(first.used), true);
    std::vector<KeyStroke> both = first.keys;
    both.insert(both.end(), second.keys.begin(), second.keys.end());
    Require(SameKeys(both, whole.keys));
    return 0;
}
