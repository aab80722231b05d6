#include "GUI/Mp3Layout/Mp3LoadedLayouts.h"

#include <QFileInfo>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "GUI/ProjectWindow/Audio/Mp3Queueing.h"

namespace gui {
namespace {

bool IsMp3Path(const char* path) {
    return path != nullptr &&
           QFileInfo(QString::fromUtf8(path)).suffix().toLower() == QStringLiteral("mp3");
}

// What ties a stored entry to a file of the tree: its source and its title.
std::optional<std::string> EntryKey(FS_Node* node) {
    const char* path = GetFullPathNameNode(node);
    const char* title = GetTitleNode(node);
    if (path == nullptr || title == nullptr)
        return std::nullopt;
    return std::string(path) + '\0' + title;  // no path holds a NUL
}

// The files of a tree by their keys, each key's files handed out in walk order, one a take.
class FilesByKey {
  public:
    explicit FilesByKey(std::vector<FS_Node*> files)
        : files_(std::move(files)), nextOfSameKey_(files_.size(), kNone) {
        for (size_t i = files_.size(); i-- > 0;) {
            if (const auto key = EntryKey(files_[i])) {
                auto [it, added] = first_.try_emplace(*key, i);
                if (!added)
                    nextOfSameKey_[i] = std::exchange(it->second, i);
            }
        }
    }
    // The first file of `entry`'s key that no earlier take got; null when none is left.
    FS_Node* take(FS_Node* entry) {
        const auto key = EntryKey(entry);
        const auto it = key ? first_.find(*key) : first_.end();
        if (it == first_.end() || it->second == kNone)
            return nullptr;
        const size_t at = it->second;
        it->second = nextOfSameKey_[at];
        return files_[at];
    }

  private:
    static constexpr size_t kNone = SIZE_MAX;
    std::vector<FS_Node*> files_;
    std::vector<size_t> nextOfSameKey_;
    std::unordered_map<std::string, size_t> first_;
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
        if (IsMp3Path(GetFullPathNameNode(file)))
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
