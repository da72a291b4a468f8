// A host directory's names by their DOS names: a hash for the look-up of
// one name, and an index by extension, so that a pattern such as *.EXE
// finds its names without a walk through all the others.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "emu/dos/DosPath.h"

class NameIndex {
  public:
    // A host name that stands for a DOS name, and its type as the listing
    // gave it (a dirent DT_ value; DT_UNKNOWN where none was given).
    struct Spelling {
        std::string hostName;
        unsigned char type;
    };

    void Clear();
    void Insert(const std::string& dosName, const std::string& hostName, unsigned char type);
    void Erase(const std::string& dosName, const std::string& hostName);
    // The spelling used for `dosName` (of several, the first in byte order,
    // the all-capital one where it is there), or null.
    const Spelling* Find(const std::string& dosName) const;
    // Each DOS name the pattern (its 11-character FcbForm) takes, with its
    // spelling, in no particular order.
    template <typename Visit>
    void ForEachMatching(const std::string& fcbPattern, Visit visit) const;

  private:
    struct Entry {
        Spelling used;                 // the first in byte order
        std::vector<Spelling> others;  // in byte order; most names have none
    };
    static std::string ExtensionOf(const std::string& dosName);
    std::unordered_map<std::string, Entry> byName_;
    std::map<std::string, std::vector<const std::string*>> byExtension_;
};

template <typename Visit>
void NameIndex::ForEachMatching(const std::string& fcbPattern, Visit visit) const {
    // A literal extension (no ?) is looked up; anything else walks every name.
    const std::string ext = fcbPattern.substr(8, 3);
    if (ext.find('?') == std::string::npos) {
        std::string key = ext;
        while (!key.empty() && key.back() == ' ') key.pop_back();
        auto names = byExtension_.find(key);
        if (names == byExtension_.end()) return;
        for (const std::string* dosName : names->second)
            if (MatchesFcbPattern(*dosName, fcbPattern))
                visit(*dosName, byName_.find(*dosName)->second.used);
        return;
    }
    for (const auto& [dosName, entry] : byName_)
        if (MatchesFcbPattern(dosName, fcbPattern)) visit(dosName, entry.used);
}
