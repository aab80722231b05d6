#pragma once
// The layouts' record blocks of a project file are large (a tree of 300,000 files is over
// 80 MB): they are decoded and encoded on the worker that reads or writes the file, not on
// the main thread.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/FileTree/LayoutRecords.h"
#include "GUI/ProjectWindow/Core/LayoutRecordItems.h"
#include "GUI/ProjectWindow/Core/LayoutsWorkedAhead.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/ProjectWindow/Editing/VideoScans.h"

class LayoutFileIO;

namespace gui {

// The tree and list a read record's blocks hold, decoded before the window loads the record.
// Offered, treeOfMap and listOfMap on the main thread hand them out for the very same bytes
// instead of decoding those again.
class DecodedMaps {
  public:
    // Decodes the record's blocks as far as `items` asks, their relative paths within `folder`
    // (the project file's); on any thread. The list's first `audioTracks` files are measured
    // and its first `videoTracks` movies scanned here too, so that the window does not open
    // them; then `ahead`, when given, works out what the window needs of them.
    DecodedMaps(const LayoutFileIO& record, const QString& folder, LayoutRecordItems items = {},
                std::size_t audioTracks = 0, LayoutsAheadStep ahead = nullptr,
                std::size_t videoTracks = 0);
    // Frees what no window took.
    ~DecodedMaps();
    DecodedMaps(const DecodedMaps&) = delete;
    DecodedMaps& operator=(const DecodedMaps&) = delete;

    // Offers `maps` to treeOfMap and listOfMap while it lives; main thread.
    static void offer(const std::shared_ptr<DecodedMaps>& maps);
    // The offered tree or list decoded from `map`'s own bytes, taken, and into `report` (when
    // given) what its reading left out; null when none.
    static FS_Tree* takeTree(const QByteArray& map, TNC_ReadReport* report = nullptr);
    static FS_List* takeList(const QByteArray& map, TNC_ReadReport* report = nullptr);
    // Whether `tree` is the last tree taken: its folders' sizes were counted as it was decoded.
    static bool countedAhead(const FS_Tree* tree);
    // What the maps' step worked out for `tree`, taken; null when `tree` was not taken from
    // offered maps or the step is taken already.
    static std::unique_ptr<LayoutsWorkedAhead> takeWorkedAhead(const FS_Tree* tree);
    // The measures of the files of the list decoded from `map`'s own bytes; null when none.
    static std::shared_ptr<const AudioMeasureOffer::Measures> listMeasures(
        const std::optional<QByteArray>& map);
    // The scans of the movies of that list; null when none.
    static std::shared_ptr<const VideoScanOffer::Readings> listScans(
        const std::optional<QByteArray>& map);

  private:
    // The offered maps whose list was decoded from `map`'s own bytes; null when none.
    static std::shared_ptr<const DecodedMaps> OfferedList(const std::optional<QByteArray>& map);

    QByteArray treeMap_;
    QByteArray listMap_;
    FS_Tree* tree_ = nullptr;
    FS_List* list_ = nullptr;
    // The tree once handed out, which the step's work belongs to.
    const FS_Tree* takenTree_ = nullptr;
    std::unique_ptr<LayoutsWorkedAhead> workedAhead_;
    TNC_ReadReport treeReport_;
    TNC_ReadReport listReport_;
    std::shared_ptr<const AudioMeasureOffer::Measures> listMeasures_;
    std::shared_ptr<const VideoScanOffer::Readings> listScans_;
};

// Every save encodes the layouts' blocks on the worker that writes the file. While `noteDuring`
// runs its step (the window's saveLayout) on the main thread, storeTreeMap, storeListMap and
// storeWhenWritten note what they would store, to be made there.
class MapsWhenWritten {
  public:
    using Store = std::function<void(LayoutFileIO& record)>;

    MapsWhenWritten() = default;
    MapsWhenWritten(const MapsWhenWritten&) = delete;
    MapsWhenWritten& operator=(const MapsWhenWritten&) = delete;

    void noteDuring(const std::function<void()>& step);
    // Whether a block was noted.
    bool noted() const { return !stores_.empty(); }
    // Makes the noted blocks into `record`; on the worker, while the layouts stay unchanged.
    void encodeInto(LayoutFileIO& record) const;

  private:
    friend void storeWhenWritten(LayoutFileIO& record, Store store);
    std::vector<Store> stores_;
};

// Stores what `store` makes into `record`: on the saving worker while a MapsWhenWritten
// notes, at once otherwise. What it reads of a layout must stay as it is until the save ends
// (the layouts are locked for it, BaseLayoutWinCtlr::afterSaving).
void storeWhenWritten(LayoutFileIO& record, MapsWhenWritten::Store store);
// The tree's or list's block, stored so.
void storeTreeMap(LayoutFileIO& record, FS_Tree* tree);
void storeListMap(LayoutFileIO& record, FS_List* list);

}  // namespace gui
