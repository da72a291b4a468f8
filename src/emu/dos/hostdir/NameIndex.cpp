/*
 * Keeps host spellings grouped under their DOS name, and a second index by extension whose lists
 * point at the key strings of the first. Insert and Erase change both together, so each pointer
 * names a live entry. Within an entry, the least spelling in byte order is the one Find returns;
 * the others wait, sorted, to succeed it.
 */
#include "emu/dos/hostdir/NameIndex.h"

#include <algorithm>

std::string NameIndex::ExtensionOf(const std::string& dosName) {
    // A name without a dot goes under the empty key, which a pattern with a blank extension also
    // trims down to.
    const size_t dot = dosName.find('.');
    return dot == std::string::npos ? std::string() : dosName.substr(dot + 1);
}

void NameIndex::Clear() {
    byName_.clear();
    byExtension_.clear();
}

namespace {

// `spelling` put in its place among `spellings`, or its type updated.
void Place(std::vector<NameIndex::Spelling>& spellings, NameIndex::Spelling spelling) {
    auto at = std::lower_bound(
        spellings.begin(), spellings.end(), spelling.hostName,
        [](const NameIndex::Spelling& s, const std::string& name) { return s.hostName < name; });
    if (at != spellings.end() && at->hostName == spelling.hostName)
        at->type = spelling.type;
    else
        spellings.insert(at, std::move(spelling));
}

}  // namespace

void NameIndex::Insert(const std::string& dosName, const std::string& hostName,
                       unsigned char type) {
    auto [at, added] = byName_.try_emplace(dosName, Entry{Spelling{hostName, type}, {}});
    if (added) {
        // The key's own string stays where it is while the entry lives.
        byExtension_[ExtensionOf(dosName)].push_back(&at->first);
        return;
    }
    Entry& entry = at->second;
    if (hostName == entry.used.hostName) {
        entry.used.type = type;
    } else if (hostName < entry.used.hostName) {
        // With readme.txt in use, README.TXT sorts lower ('R' before 'r'), so readme.txt is moved
        // to the others before being overwritten.
        Place(entry.others, std::move(entry.used));
        entry.used = Spelling{hostName, type};
    } else {
        Place(entry.others, Spelling{hostName, type});
    }
}

void NameIndex::Erase(const std::string& dosName, const std::string& hostName) {
    auto at = byName_.find(dosName);
    if (at == byName_.end()) return;
    Entry& entry = at->second;
    if (hostName != entry.used.hostName) {
        entry.others.erase(
            std::remove_if(entry.others.begin(), entry.others.end(),
                           [&](const Spelling& s) { return s.hostName == hostName; }),
            entry.others.end());
        return;
    }
    if (!entry.others.empty()) {
        // The others are sorted, so their front is the next least.
        entry.used = std::move(entry.others.front());
        entry.others.erase(entry.others.begin());
        return;
    }
    auto names = byExtension_.find(ExtensionOf(dosName));
    if (names != byExtension_.end()) {
        auto& list = names->second;
        // Compares addresses, not text.
        auto it = std::find(list.begin(), list.end(), &at->first);
        // List order carries no meaning, so the last pointer fills the gap.
        if (it != list.end()) {
            *it = list.back();
            list.pop_back();
        }
        if (list.empty()) byExtension_.erase(names);
    }
    // Comes last, since it frees the key that the extension list pointed at.
    byName_.erase(at);
}

const NameIndex::Spelling* NameIndex::Find(const std::string& dosName) const {
    auto at = byName_.find(dosName);
    return at == byName_.end() ? nullptr : &at->second.used;
}
