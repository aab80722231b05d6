// Naming the children of every folder and queueing the directories, for the ISO 9660 tree
// (8.3 names) and the Joliet tree (UCS-2 names).

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "Engine/Base/Diagnostics.h"
#include "Engine/Base/EngineErrors.h"
#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "Engine/DPMs/ISO9660/PathTable.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Engine/Names/CS_IsoNames.h"
#include "Engine/Names/CS_UniStr.h"
#include "Engine/Names/CS_UnicodeNames.h"
#include "Engine/Names/FastUnicodeCompare.h"

namespace {

using iso9660::DirQueue;
using iso9660::NamedChild;

constexpr uint32_t kNameCounters = 1000;
constexpr uint32_t kUtf8Encoding = 0x08000100;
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
    CS_UC_Handle* converter;
    bool versionSuffix;
    using Key = std::u16string;
    using Less = UnicodeLess;

    std::optional<Key> Candidate(FS_Node* child, uint32_t counter) const {
        CS_UniStr name{};
        CS_UC_To_JolietStr(converter, child->GetTitle(), &name, counter, versionSuffix);
        if (name.length == 0)
            return std::nullopt;
        const size_t units = std::min<size_t>(name.length, kMaxJolietIdentifierUnits);
        return Key(reinterpret_cast<const char16_t*>(name.unicode), units);
    }
    static std::string OnDisc(const Key& key) {
        std::string bytes;
        bytes.reserve(2 * key.size());
        for (char16_t unit : key) {
            bytes.push_back(static_cast<char>(unit >> 8));
            bytes.push_back(static_cast<char>(unit & 0xFF));
        }
        return bytes;
    }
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

// Owns a converter for the length of one naming pass.
class Converter {
  public:
    Converter() {
        uint32_t encoding = kUtf8Encoding;
        handle_ = CS_UC_Init(&encoding);
    }
    ~Converter() { CS_UC_Term(&handle_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    CS_UC_Handle* get() const { return handle_; }

  private:
    CS_UC_Handle* handle_ = nullptr;
};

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
    Converter converter;
    if (!converter.get())
        return engine_error::kNoMemory;
    try {
        BuildQueue(tree->GetRootNode(), JolietNamer{converter.get(), bVersionSuffix}, jolietDirs);
    } catch (const std::bad_alloc&) {
        return engine_error::kNoMemory;
    }
    return iso9660::CheckDirectoryCount(jolietDirs.dirs.size());
}
