// Naming the children of every folder and queueing the directories, for the ISO 9660 tree
// (8.3 names) and the Joliet tree (UCS-2 names).

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "Engine/DPMs/ISO9660/JolietText.h"
#include "Engine/DPMs/ISO9660/PathTable.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Engine/Names/CS_IsoNames.h"
#include "Engine/Names/FastUnicodeCompare.h"

namespace {

using iso9660::BigEndianUnits;
using iso9660::DirQueue;
using iso9660::JolietConverter;
using iso9660::NamedChild;

constexpr uint32_t kNameCounters = 1000;
// A record holds at most 255 bytes: keep every Joliet identifier well inside.
constexpr size_t kMaxJolietIdentifierUnits = 93;

// ISO 9660: 8.3 identifiers; they are upper case d-characters, so plain byte order is the
// title order's case-insensitive comparison.
struct IsoNamer {
    bool versionSuffix;
    using Key = std::string;
    using Less = std::less<std::string>;

    std::optional<Key> Candidate(FS_Node* child, uint32_t counter) const {
        char out[32] = {};
        uint16_t n =
            CS_To_ISO_8_3_Name(child->GetTitle(), out, counter, child->IsFolder(), versionSuffix);
        if (n == 0)
            return std::nullopt;
        return std::string(out, n);
    }
    static std::string OnDisc(const Key& key) { return key; }
};

struct UnicodeLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        return FastUnicodeCompare(reinterpret_cast<const uint16_t*>(a.data()),
                                  static_cast<uint32_t>(a.size()),
                                  reinterpret_cast<const uint16_t*>(b.data()),
                                  static_cast<uint32_t>(b.size())) < 0;
    }
};

// Joliet: UCS-2 names, unique and ordered under the case-insensitive Unicode comparison.
struct JolietNamer {
    const JolietConverter& converter;
    bool versionSuffix;
    using Key = std::u16string;
    using Less = UnicodeLess;

    std::optional<Key> Candidate(FS_Node* child, uint32_t counter) const {
        Key name =
            converter.Name(child->GetTitle(), counter, versionSuffix, kMaxJolietIdentifierUnits);
        if (name.empty())
            return std::nullopt;
        return name;
    }
    static std::string OnDisc(const Key& key) { return BigEndianUnits(key); }
};

// The first counter whose candidate is not empty and not taken in this folder.
template <class Namer, class Taken>
std::optional<typename Namer::Key> TakeName(const Namer& namer, FS_Node* child, Taken& taken) {
    for (uint32_t counter = 0; counter < kNameCounters; ++counter) {
        auto key = namer.Candidate(child, counter);
        if (key && taken.insert(*key).second)
            return key;
    }
    return std::nullopt;
}

// Breadth first from the root: each folder's children named in the folder's order, then its
// named subfolders queued in name order. A child left without a name is left out of this
// tree altogether (no record, no extent, no path-table entry).
template <class Namer>
void BuildQueue(FS_Node* root, const Namer& namer, DirQueue& queue) {
    queue.Clear();
    queue.dirs.push_back({1, 0, 0, root, std::string(1, '\0'), {}});
    queue.index[root] = 0;
    for (size_t i = 0; i < queue.dirs.size(); ++i) {
        std::set<typename Namer::Key, typename Namer::Less> taken;
        std::vector<std::pair<typename Namer::Key, FS_Node*>> folders;
        std::vector<NamedChild> named;
        for (const auto& [title, child] : queue.dirs[i].folder->GetChildren()) {
            auto key = TakeName(namer, child, taken);
            if (!key) {
                engine::DiagLine("iso9660: no free name for '%s' after %u tries; left out",
                                 child->GetTitle(), kNameCounters);
                continue;
            }
            named.push_back({child, Namer::OnDisc(*key)});
            if (child->IsFolder())
                folders.emplace_back(std::move(*key), child);
        }
        std::stable_sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
            return typename Namer::Less()(a.first, b.first);
        });
        queue.dirs[i].children = std::move(named);
        const auto parent = static_cast<uint32_t>(i + 1);
        for (auto& [key, folder] : folders) {
            queue.index[folder] = static_cast<uint32_t>(queue.dirs.size());
            queue.dirs.push_back({parent, 0, 0, folder, Namer::OnDisc(key), {}});
        }
    }
}

}  // namespace

int DPM_FS_ISO9660::BuildDirQueue() {
    try {
        BuildQueue(tree->GetRootNode(), IsoNamer{bVersionSuffix}, isoDirs);
    } catch (const std::bad_alloc&) {
        return engine_error::kNoMemory;
    }
    return iso9660::CheckDirectoryCount(isoDirs.dirs.size());
}

int DPM_FS_ISO9660::BuildDirQueue_Joliet() {
    JolietConverter converter;
    if (!converter.Valid())
        return engine_error::kNoMemory;
    try {
        BuildQueue(tree->GetRootNode(), JolietNamer{converter, bVersionSuffix}, jolietDirs);
    } catch (const std::bad_alloc&) {
        return engine_error::kNoMemory;
    }
    return iso9660::CheckDirectoryCount(jolietDirs.dirs.size());
}
