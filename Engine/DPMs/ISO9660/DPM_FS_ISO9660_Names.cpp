// Naming the children of every folder and queueing the directories, for the ISO 9660 tree
// (8.3 names) and the Joliet tree (UCS-2 names).

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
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

// Counting goes on past 999 with the same rule, as far as the numbers fit a name: 8 digits
// in an 8.3 base, 7 in a Joliet name.
constexpr uint32_t kIsoCounters = 100'000'000;
constexpr uint32_t kJolietCounters = 10'000'000;
// A record holds at most 255 bytes: keep every Joliet identifier well inside.
constexpr size_t kMaxJolietIdentifierUnits = 93;

// ISO 9660: 8.3 identifiers; they are upper case d-characters, so plain byte order is the
// title order's case-insensitive comparison, and equal names are equal bytes.
struct IsoNamer {
    bool versionSuffix;
    using Key = std::string;
    using Less = std::less<std::string>;
    using Taken = std::unordered_set<std::string>;
    using Title = CS_Iso83Title;
    static constexpr uint32_t kCounters = kIsoCounters;

    Title Prepare(FS_Node* child) const { return Title(child->GetTitle(), child->IsFolder()); }
    std::optional<Key> Candidate(const Title& title, uint32_t counter) const {
        Key name = title.Name(counter, versionSuffix);
        // ".;1" has neither name nor extension: ECMA-119 forbids it, readers choke on it.
        if (ReaderView(name).empty())
            return std::nullopt;
        return name;
    }
    std::string Family(const Title& title) const { return title.Family(); }
    // Readers drop the version and a trailing '.': "README.;1" is the folder "README".
    static Key ReaderView(Key name) {
        if (name.ends_with(";1"))
            name.resize(name.size() - 2);
        if (name.ends_with('.'))
            name.pop_back();
        return name;
    }
    static std::string OnDisc(const Key& key) { return key; }
    static constexpr const char* kFileSystem = "ISO 9660";
    static constexpr bool kFoldsCase = true;  // every 8.3 name is upper case
    static std::u16string ReaderUnits(const Key& key) {
        const Key name = ReaderView(key);
        return std::u16string(name.begin(), name.end());
    }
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
    using Taken = std::set<Key, Less>;
    using Title = const char*;
    static constexpr uint32_t kCounters = kJolietCounters;

    Title Prepare(FS_Node* child) const { return child->GetTitle(); }
    std::optional<Key> Candidate(Title title, uint32_t counter) const {
        Key name = converter.Name(title, counter, versionSuffix, kMaxJolietIdentifierUnits);
        if (name.empty())
            return std::nullopt;
        return name;
    }
    // The names with 0 and with 1 fix every numbered name: the plain name and where the
    // number goes (before the last dot or at the end).
    std::string Family(Title title) const {
        const Key plain = Candidate(title, 0).value_or(Key());
        const Key one = Candidate(title, 1).value_or(Key());
        return BigEndianUnits(plain) + std::string(2, '\0') + BigEndianUnits(one);
    }
    // Readers drop trailing dots of a Joliet name as they do of an 8.3 one.
    static Key ReaderView(Key name) {
        while (name.ends_with(u'.'))
            name.pop_back();
        return name;
    }
    static std::string OnDisc(const Key& key) { return BigEndianUnits(key); }
    static constexpr const char* kFileSystem = "Joliet";
    static constexpr bool kFoldsCase = false;
    static Key ReaderUnits(const Key& key) { return ReaderView(key); }
};

// The names taken in one folder, as readers see them. A title whose plain name clashes
// searches its counters from the last one its family used: every name before it was taken
// then and still is, so the name found is the first free one, without searching from 0.
template <class Namer>
class FolderNames {
  public:
    explicit FolderNames(const Namer& namer) : namer_(namer) {}

    std::optional<typename Namer::Key> Take(FS_Node* child) {
        const typename Namer::Title title = namer_.Prepare(child);
        if (auto key = TryCounter(title, 0))
            return key;
        uint32_t& from = nextCounter_[namer_.Family(title)];
        for (uint32_t counter = std::max(from, 1u); counter < Namer::kCounters; ++counter) {
            if (auto key = TryCounter(title, counter)) {
                from = counter;
                return key;
            }
        }
        from = Namer::kCounters;
        return std::nullopt;
    }

  private:
    std::optional<typename Namer::Key> TryCounter(const typename Namer::Title& title,
                                                  uint32_t counter) {
        auto key = namer_.Candidate(title, counter);
        if (key && taken_.insert(Namer::ReaderView(*key)).second)
            return key;
        return std::nullopt;
    }

    const Namer& namer_;
    typename Namer::Taken taken_;
    std::unordered_map<std::string, uint32_t> nextCounter_;
};

// Breadth first from the root: each folder's children named in the folder's order, then its
// named subfolders queued in name order. A child left without a name is left out of this
// tree altogether (no record, no extent, no path-table entry). Each name readers list
// otherwise than the title goes into `changes` (when given). 0, or -1141 once `stop` is set
// (looked at per child).
template <class Namer>
int BuildQueue(FS_Node* root, const Namer& namer, DirQueue& queue, const std::atomic<bool>* stop,
               FS_NameChanges* changes) {
    queue.Clear();
    queue.dirs.push_back({1, 0, 0, root, std::string(1, '\0'), {}});
    queue.index[root] = 0;
    for (size_t i = 0; i < queue.dirs.size(); ++i) {
        FolderNames<Namer> taken(namer);
        std::vector<std::pair<typename Namer::Key, FS_Node*>> folders;
        iso9660::ChildNames named;
        for (const auto& [title, child] : queue.dirs[i].folder->GetChildren()) {
            if (stop != nullptr && stop->load(std::memory_order_acquire))
                return engine_error::kPrepareStopped;
            auto key = taken.Take(child);
            if (!key) {
                engine::DiagLine("iso9660: no free name for '%s' after %u tries; left out",
                                 child->GetTitle(), Namer::kCounters);
                named.AddLeftOut();
                continue;
            }
            named.Add(Namer::OnDisc(*key));
            if (changes != nullptr)
                changes->Note(child, Namer::kFileSystem, Namer::ReaderUnits(*key),
                              Namer::kFoldsCase);
            if (child->IsFolder())
                folders.emplace_back(std::move(*key), child);
        }
        std::stable_sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
            return typename Namer::Less()(a.first, b.first);
        });
        queue.dirs[i].childNames = queue.identifiers.Keep(named.Bytes());
        const auto parent = static_cast<uint32_t>(i + 1);
        for (auto& [key, folder] : folders) {
            queue.index[folder] = static_cast<uint32_t>(queue.dirs.size());
            queue.dirs.push_back({parent, 0, 0, folder, Namer::OnDisc(key), {}});
        }
    }
    return 0;
}

}  // namespace

int DPM_FS_ISO9660::BuildDirQueue() {
    try {
        // Beside a Joliet tree the 8.3 names serve only readers of no other: what changes in
        // them is not told.
        FS_NameChanges* changes = isoFormat == ISOFormat::kJoliet ? nullptr : &nameChanges;
        if (int rc =
                BuildQueue(tree->GetRootNode(), IsoNamer{bVersionSuffix}, isoDirs, stop_, changes))
            return rc;
    } catch (const std::bad_alloc&) {
        return engine_error::kNoMemory;
    }
    return iso9660::CheckDirectoryCount(isoDirs.dirs.size());
}

int DPM_FS_ISO9660::BuildDirQueue_Joliet() {
    const int result = iso9660::BuildJolietQueue(tree->GetRootNode(), bVersionSuffix, jolietDirs,
                                                 stop_, &nameChanges);
    return result != 0 ? result : iso9660::CheckDirectoryCount(jolietDirs.dirs.size());
}

int iso9660::BuildJolietQueue(FS_Node* root, bool versionSuffix, DirQueue& queue,
                              const std::atomic<bool>* stop, FS_NameChanges* changes) {
    JolietConverter converter;
    if (!converter.Valid())
        return engine_error::kNoMemory;
    try {
        return BuildQueue(root, JolietNamer{converter, versionSuffix}, queue, stop, changes);
    } catch (const std::bad_alloc&) {
        return engine_error::kNoMemory;
    }
}
