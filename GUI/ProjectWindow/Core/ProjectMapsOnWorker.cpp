/*
 * Decodes a record's tree and list blocks when a DecodedMaps is constructed, and keeps the results
 * until a window asks for them with the same bytes. An offer is a weak pointer in a static list,
 * and taking a layout moves its ownership to the caller. Measures, scans and the step's work are
 * fetched through the same offers, so they can be found only while the maps live. Saving runs the
 * other way: during noteDuring, storeWhenWritten queues closures, and encodeInto later runs them
 * on the record being written.
 */
#include "GUI/ProjectWindow/Core/ProjectMapsOnWorker.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/ProjectFileFields.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

namespace gui {
namespace {

// Main thread only.
std::vector<std::weak_ptr<DecodedMaps>>& Offered() {
    // Weak pointers, so an offer ends by itself when the last owner of the maps lets go.
    static std::vector<std::weak_ptr<DecodedMaps>> offered;
    return offered;
}

const FS_Tree*& LastTaken() {
    // Kept only to be compared by address; nothing here reads through it.
    static const FS_Tree* taken = nullptr;
    return taken;
}

MapsWhenWritten*& Noting() {
    // Set only while noteDuring runs its step; null makes storeWhenWritten store at once.
    static MapsWhenWritten* noting = nullptr;
    return noting;
}

// The same bytes, not merely equal ones: the block of the record that was decoded.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
    // Copies of a QByteArray share one buffer until one is modified, so equal addresses mean the
    // decoded block itself. The comparison costs the same for any size. Empty arrays are refused
    // because unrelated ones can share an address.
    return !a.isEmpty() && a.constData() == b.constData() && a.size() == b.size();
}

// The first offered layout that `take` hands out.
template <class Take>
auto FirstOffered(Take take) -> decltype(take(std::declval<DecodedMaps&>())) {
    auto& offered = Offered();
    std::erase_if(offered, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : offered) {
        // The lock keeps the maps alive while `take` works on them. A null from `take` moves on to
        // the next offer, so a layout already taken from one can still come from another with the
        // same bytes.
        if (const auto maps = weak.lock())
            if (auto* layout = take(*maps))
                return layout;
    }
    return nullptr;
}

// The first `count` files of `list`, each read once by `read`; any thread.
template <class Reading>
std::shared_ptr<const std::map<QString, Reading>> ReadFiles(FS_List* list, std::size_t count,
                                                            Reading (*read)(const QString&)) {
    auto readings = std::make_shared<std::map<QString, Reading>>();
    // `count` limits list positions, not distinct files: with a count of 3, the entries a, a, b
    // give two readings. A node without a path uses up its position too.
    for (uint32_t i = 0; i < std::min<std::size_t>(SizeOfList(list), count); ++i) {
        const char* path = GetFullPathNameNode(NodeAtIndex(list, i));
        if (path == nullptr)
            continue;
        const QString file = platform::kit::pathText(path);
        if (!readings->contains(file))
            (*readings)[file] = read(file);
    }
    return readings;
}

}  // namespace

DecodedMaps::DecodedMaps(const LayoutFileIO& record, const QString& folder, LayoutRecordItems items,
                         std::size_t audioTracks, LayoutsAheadStep ahead, std::size_t videoTracks) {
    // A block the window never uses is neither held nor read.
    if (items.tree != 0)
        treeMap_ = record.FSTreeMap().value_or(QByteArray());
    if (items.list != 0)
        listMap_ = record.FSListMap().value_or(QByteArray());
    // The order matters from here on: the files are read from the decoded list, and `ahead` runs
    // last because it gets both layouts. An absent block leaves its pointer null, and the steps
    // that need it are skipped.
    if (!treeMap_.isEmpty())
        tree_ = treeOfMap(treeMap_, folder, {items.tree, &treeReport_});
    if (!listMap_.isEmpty())
        list_ = listOfMap(listMap_, folder, {items.list, &listReport_, items.listSources});
    if (audioTracks > 0 && list_ != nullptr && audioDecodingInstalled())
        listMeasures_ = ReadFiles(list_, audioTracks, &MeasureWithDecoder);
    if (videoTracks > 0 && list_ != nullptr)
        listScans_ = ReadFiles(list_, videoTracks, &scanVideoFile);
    if (ahead != nullptr && tree_ != nullptr)
        workedAhead_ = ahead(tree_, list_);
}

// Members are destroyed after this body, so the step's work has to be reset by hand to go before
// the nodes. A layout that was taken has left its pointer null and is not freed here.
DecodedMaps::~DecodedMaps() {
    // What the step worked out may name the tree's nodes.
    workedAhead_.reset();
    termTree(tree_);
    termList(list_);
}

void DecodedMaps::offer(const std::shared_ptr<DecodedMaps>& maps) {
    if (maps != nullptr && (maps->tree_ != nullptr || maps->list_ != nullptr))
        Offered().push_back(maps);
}

FS_Tree* DecodedMaps::takeTree(const QByteArray& map, TNC_ReadReport* report) {
    FS_Tree* tree = FirstOffered([&map, report](DecodedMaps& maps) -> FS_Tree* {
        if (!SameBytes(maps.treeMap_, map) || maps.tree_ == nullptr)
            return nullptr;
        if (report != nullptr)
            *report = maps.treeReport_;
        // Remembers the address after tree_ is emptied, so that takeWorkedAhead can match the tree
        // to its work.
        maps.takenTree_ = maps.tree_;
        return std::exchange(maps.tree_, nullptr);
    });
    // A take that finds nothing leaves the previous tree as the last one taken.
    if (tree != nullptr)
        LastTaken() = tree;
    return tree;
}

bool DecodedMaps::countedAhead(const FS_Tree* tree) {
    return tree != nullptr && tree == LastTaken();
}

std::unique_ptr<LayoutsWorkedAhead> DecodedMaps::takeWorkedAhead(const FS_Tree* tree) {
    if (tree == nullptr)
        return nullptr;
    for (const auto& weak : Offered()) {
        // Moving the pointer out leaves null behind, so asking again for the same tree gives null.
        if (const auto maps = weak.lock(); maps != nullptr && maps->takenTree_ == tree)
            return std::move(maps->workedAhead_);
    }
    return nullptr;
}

// Matches on the bytes, which stay in place after takeList, so measures and scans can be fetched
// before or after the list is taken.
std::shared_ptr<const DecodedMaps> DecodedMaps::OfferedList(const std::optional<QByteArray>& map) {
    if (!map)
        return nullptr;
    for (const auto& weak : Offered()) {
        if (auto maps = weak.lock(); maps != nullptr && SameBytes(maps->listMap_, *map))
            return maps;
    }
    return nullptr;
}

std::shared_ptr<const AudioMeasureOffer::Measures> DecodedMaps::listMeasures(
    const std::optional<QByteArray>& map) {
    const auto maps = OfferedList(map);
    return maps != nullptr ? maps->listMeasures_ : nullptr;
}

std::shared_ptr<const VideoScanOffer::Readings> DecodedMaps::listScans(
    const std::optional<QByteArray>& map) {
    const auto maps = OfferedList(map);
    return maps != nullptr ? maps->listScans_ : nullptr;
}

FS_List* DecodedMaps::takeList(const QByteArray& map, TNC_ReadReport* report) {
    return FirstOffered([&map, report](DecodedMaps& maps) -> FS_List* {
        if (!SameBytes(maps.listMap_, map) || maps.list_ == nullptr)
            return nullptr;
        if (report != nullptr)
            *report = maps.listReport_;
        return std::exchange(maps.list_, nullptr);
    });
}

void MapsWhenWritten::noteDuring(const std::function<void()>& step) {
    // The previous target is put back afterwards, so a step nested in another returns to noting
    // for the outer one.
    MapsWhenWritten* const previous = std::exchange(Noting(), this);
    step();
    Noting() = previous;
}

void MapsWhenWritten::encodeInto(LayoutFileIO& record) const {
    for (const Store& store : stores_)
        store(record);
}

void storeWhenWritten(LayoutFileIO& record, MapsWhenWritten::Store store) {
    // While noting, `record` is not touched: the store runs later on the record given to
    // encodeInto. A store must therefore write to its argument and not to a captured record.
    if (MapsWhenWritten* noting = Noting())
        noting->stores_.push_back(std::move(store));
    else
        store(record);
}

void storeTreeMap(LayoutFileIO& record, FS_Tree* tree) {
    // Only the pointer is captured and the encoding happens when the store runs, so the tree must
    // still exist then.
    storeWhenWritten(record, [tree](LayoutFileIO& into) { into.SetFSTreeMap(treeMapOf(tree)); });
}

void storeListMap(LayoutFileIO& record, FS_List* list) {
    storeWhenWritten(record, [list](LayoutFileIO& into) { into.SetFSListMap(listMapOf(list)); });
}

}  // namespace gui
