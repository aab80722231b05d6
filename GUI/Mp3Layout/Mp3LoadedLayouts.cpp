#include "GUI/Mp3Layout/Mp3LoadedLayouts.h"

#include <QFileInfo>

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "GUI/ProjectWindow/Audio/Mp3Queueing.h"

namespace gui {
namespace {

bool IsMp3Path(const char* path) {
    return path != nullptr &&
           QFileInfo(QString::fromUtf8(path)).suffix().toLower() == QStringLiteral("mp3");
}

// A file is encoded from its source and named after it. A record without one (its path "-")
// has nothing to encode and no name to give: it keeps its own title, and the burn's check of
// missing files names it.
bool HasSource(const char* path) {
    return path != nullptr && path[0] == '/';
}

// What ties a stored entry to a file of the tree: its source and its title, seen in the node's
// own strings, which last as long as the node.
struct EntryKey {
    std::string_view path;
    std::string_view title;
    bool operator==(const EntryKey&) const = default;
};

std::optional<EntryKey> KeyOf(FS_Node* node) {
    const char* path = GetFullPathNameNode(node);
    const char* title = GetTitleNode(node);
    if (path == nullptr || title == nullptr)
        return std::nullopt;
    return EntryKey{path, title};
}

uint64_t HashOf(const EntryKey& key) {
    const uint64_t path = std::hash<std::string_view>{}(key.path);
    return path ^ (std::hash<std::string_view>{}(key.title) + 0x9e3779b97f4a7c15U + (path << 6) +
                   (path >> 2));
}

// The files of a tree by their keys, each key's files handed out in walk order, one a take. An
// open table of at most half-full slots, no key copied: a million entries are bound with about
// one memory access each.
class FilesByKey {
  public:
    explicit FilesByKey(std::vector<FS_Node*> files)
        : files_(std::move(files)),
          nextOfSameKey_(files_.size(), kNone),
          slots_(std::bit_ceil(2 * files_.size() + 1)) {
        for (size_t i = files_.size(); i-- > 0;) {
            const std::optional<EntryKey> key = KeyOf(files_[i]);
            if (!key)
                continue;
            Slot& slot = SlotOf(*key);
            if (slot.keyFile == kNone)
                slot.keyFile = static_cast<uint32_t>(i);
            else
                nextOfSameKey_[i] = slot.next;
            slot.next = static_cast<uint32_t>(i);
        }
    }
    // The first file of `entry`'s key that no earlier take got; null when none is left.
    FS_Node* take(FS_Node* entry) {
        const std::optional<EntryKey> key = KeyOf(entry);
        if (!key)
            return nullptr;
        Slot& slot = SlotOf(*key);
        if (slot.keyFile == kNone || slot.next == kNone)
            return nullptr;
        const uint32_t at = slot.next;
        slot.next = nextOfSameKey_[at];
        return files_[at];
    }

  private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Slot {
        uint64_t hash = 0;
        uint32_t keyFile = kNone;  // the file whose key the slot holds; none: empty
        uint32_t next = kNone;     // the next file of the key to hand out
    };
    // The slot of `key`, or the empty one it would take (its hash set).
    Slot& SlotOf(const EntryKey& key) {
        const uint64_t hash = HashOf(key);
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.keyFile == kNone) {
                slot.hash = hash;
                return slot;
            }
            if (slot.hash == hash && KeyOf(files_[slot.keyFile]) == key)
                return slot;
        }
    }

    std::vector<FS_Node*> files_;
    std::vector<uint32_t> nextOfSameKey_;
    std::vector<Slot> slots_;
};

}  // namespace

std::vector<FS_Node*> filesInWalkOrder(FS_Tree* tree) {
    std::vector<FS_Node*> files;
    uint16_t depth = 0;
    WalkWholeTree(
        tree,
        [](FS_Node* node, int32_t*, void* context, uint16_t, int32_t*) {
            if (IsFolderNode(node) == 0)
                static_cast<std::vector<FS_Node*>*>(context)->push_back(node);
        },
        &files, &depth);
    return files;
}

Mp3EncodeEntries queueLoadedFiles(FS_Tree* tree) {
    Mp3EncodeEntries entries;
    // A retitled node is re-keyed among its siblings: the files are collected first.
    for (FS_Node* file : filesInWalkOrder(tree)) {
        const char* source = GetFullPathNameNode(file);
        if (!HasSource(source) || IsMp3Path(source))
            continue;
        titleForEncoding(file);
        entries.outputs.emplace(file, QString());
        entries.queue.push_back(file);
    }
    TreeInfo(tree, nullptr, nullptr, nullptr, nullptr, true);
    return entries;
}

FS_List* playListOfTree(FS_Tree* tree, FS_List* entries) {
    // One pass over each: a long list must not search the tree for every entry.
    FilesByKey files(filesInWalkOrder(tree));
    FS_List* list = initList();
    const uint32_t count = SizeOfList(entries);
    for (uint32_t i = 0; i < count; ++i) {
        if (FS_Node* file = files.take(NodeAtIndex(entries, i)))
            AppendItem(list, file);
    }
    return list;
}

Mp3LoadedLayouts::Mp3LoadedLayouts(FS_Tree* tree, FS_List* entries)
    : tree_(tree), entries_(queueLoadedFiles(tree)) {
    // Bound after the queueing, which gives the stored ".mp3" titles back.
    if (entries != nullptr)
        playList_ = playListOfTree(tree, entries);
}

Mp3LoadedLayouts::~Mp3LoadedLayouts() {
    if (playList_ != nullptr)
        ClearList(playList_, false);
    termList(playList_);
}

std::unique_ptr<LayoutsWorkedAhead> Mp3LoadedLayouts::workOut(FS_Tree* tree, FS_List* entries) {
    return std::make_unique<Mp3LoadedLayouts>(tree, entries);
}

FS_List* Mp3LoadedLayouts::takePlayList() {
    return std::exchange(playList_, nullptr);
}

}  // namespace gui
