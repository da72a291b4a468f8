#include "emu/dos/hostdir/NameIndex.h"

#include <algorithm>

std::string NameIndex::ExtensionOf(const std::string& dosName) {
    const size_t dot = dosName.find('.');
    return dot == std::string::npos ? std::string() : dosName.substr(dot + 1);
}

void NameIndex::Clear() {
    byName_.clear();
    byExtension_.clear();
}

void NameIndex::Insert(const std::string& dosName, const std::string& hostName,
                       unsigned char type) {
    auto [at, added] = byName_.try_emplace(dosName);
    auto& spellings = at->second.spellings;
    auto place = std::lower_bound(
        spellings.begin(), spellings.end(), hostName,
        [](const Spelling& s, const std::string& name) { return s.hostName < name; });
    if (place != spellings.end() && place->hostName == hostName) {
        place->type = type;
        return;
    }
    spellings.insert(place, Spelling{hostName, type});
    // The key's own string stays where it is while the entry lives.
    if (added) byExtension_[ExtensionOf(dosName)].push_back(&at->first);
}

void NameIndex::Erase(const std::string& dosName, const std::string& hostName) {
    auto at = byName_.find(dosName);
    if (at == byName_.end()) return;
    auto& spellings = at->second.spellings;
    spellings.erase(std::remove_if(spellings.begin(), spellings.end(),
                                   [&](const Spelling& s) { return s.hostName == hostName; }),
                    spellings.end());
    if (!spellings.empty()) return;
    auto names = byExtension_.find(ExtensionOf(dosName));
    if (names != byExtension_.end()) {
        auto& list = names->second;
        auto it = std::find(list.begin(), list.end(), &at->first);
        if (it != list.end()) {
            *it = list.back();
            list.pop_back();
        }
        if (list.empty()) byExtension_.erase(names);
    }
    byName_.erase(at);
}

const NameIndex::Spelling* NameIndex::Find(const std::string& dosName) const {
    auto at = byName_.find(dosName);
    return at == byName_.end() ? nullptr : &at->second.spellings.front();
}
