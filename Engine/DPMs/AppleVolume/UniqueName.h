#pragma once
// The "~n" form that tells apart siblings whose names a Mac volume would store as equal
// keys: the mark goes before a short extension (a '.' among the last five characters) and
// the name is cut in front of it to stay within `maxUnits`.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Engine/DPMs/AppleVolume/CatalogWalk.h"
#include "Engine/FileTree/FS_Node.h"

namespace applevolume {

template <typename String>
String MarkedName(const String& name, uint32_t number, size_t maxUnits) {
    using Char = typename String::value_type;
    String mark;
    if (number != 0) {
        mark.push_back(Char('~'));
        for (char c : std::to_string(number))
            mark.push_back(Char(c));
    }
    size_t dot = name.size();
    for (size_t i = name.size(); i-- > 1 && name.size() - i <= 5;)
        if (name[i] == Char('.')) {
            dot = i;
            break;
        }
    const String extension = name.substr(dot);
    const size_t room =
        maxUnits > mark.size() + extension.size() ? maxUnits - mark.size() - extension.size() : 0;
    return name.substr(0, std::min(dot, room)) + mark +
           extension.substr(0, maxUnits - room - mark.size());
}

// Names of the walk's items: a sibling keeps its converted title when it sorts after the
// empty name of the thread keys (so is not empty nor only ignorable characters), fits
// and is free under `Less`; the others get the "~n" form, never a key equal to a sibling's.
template <typename String, typename Less, typename Convert>
std::vector<String> UniqueSiblingNames(const CatalogWalk& walk, size_t maxUnits,
                                       const Convert& convert,
                                       const std::atomic<bool>* stop = nullptr) {
    constexpr uint32_t kMaxNumber = 0xFFFF;
    std::map<uint32_t, std::set<String, Less>> taken;
    std::vector<String> names(walk.items.size());
    std::vector<bool> done(walk.items.size(), false);
    for (size_t i = 0; i < walk.items.size(); ++i) {
        if (stop != nullptr && stop->load(std::memory_order_acquire))
            return {};
        const CatalogItem& item = walk.items[i];
        names[i] = convert(item.node->GetTitle());
        done[i] = Less()(String(), names[i]) && names[i].size() <= maxUnits &&
                  taken[item.parentId].insert(names[i]).second;
    }
    // Names that share their cut form are one family, which counts on from its last number:
    // trying every number from the start again would cost time quadratic in the clashes.
    std::map<uint32_t, std::map<String, uint32_t, Less>> nextNumbers;
    for (size_t i = 0; i < walk.items.size(); ++i) {
        if (done[i])
            continue;
        const uint32_t parent = walk.items[i].parentId;
        auto& siblings = taken[parent];
        uint32_t& next =
            nextNumbers[parent].try_emplace(MarkedName(names[i], 0, maxUnits), 0).first->second;
        String candidate;
        uint32_t n = std::max<uint32_t>(next, names[i].size() > maxUnits ? 0 : 1);
        for (; n <= kMaxNumber; ++n) {
            candidate = MarkedName(names[i], n, maxUnits);
            if (siblings.insert(candidate).second)
                break;
        }
        next = n + 1;
        names[i] = candidate;
    }
    return names;
}

}  // namespace applevolume
