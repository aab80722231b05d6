#pragma once
// What a project window asks of the data sources of its layout views. The audio and video
// track tables and the data outline of every project kind implement these; the window finds
// them as its views' data sources.

#include <QIcon>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Burn/BurnTypes.h"
#include "Engine/Device/DeviceTypes.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "GUI/LayoutFill/LayoutFiller.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "Platform/Files/FileRef.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui::layoutfill {
class PrereadFolder;
}

namespace gui {

// One copy of a CD track to a file: "OriginalTrackTitle", "SourceTrackPath",
// "DestinationTrackPath" and "TargetNodeRef" (the node handle as a number).
using CDTrackCopyJob = QVariantMap;

// The audio track table's data source.
class AudioListModel : public platform::kit::TableDataSource {
  public:
    // The layout's list; null when there is none.
    virtual FS_List* listData() = 0;
    // Frees the old list and its nodes, takes `list` and gives every node its record; a null
    // list is ignored.
    virtual void setListData(FS_List* list) = 0;
    // Attaches a new AudioTrackInfo built from the node's file.
    virtual void setupNodeInfo(FS_Node* node) = 0;
    // The file-type filter (or the text of "All"); an empty one is ignored.
    virtual void setNewFilter(const QString& filter) = 0;
    // While set, the table refuses every drop.
    virtual void setLayoutIsBusy(bool busy) = 0;
    // The disc's CD-Text record, written in place by the window.
    virtual AudioCDText* getDiscCDText() = 0;
    // Node handles of CD tracks waiting for a CDDB lookup; the window adds and removes.
    virtual std::vector<FS_Node*>& getArrayOfCDDBNodes() = 0;
    // "artist - album" of the last lookup; empty without one.
    virtual QString getDiscTitle() = 0;
    // The path of the one selected track; empty unless exactly one row is selected.
    virtual QString currentPath() = 0;
    // The file name being converted to AIFF; empty when none.
    virtual QString currentAACConvertFile() = 0;
    // The conversion sheet's Cancel: nothing queued so far is added.
    virtual void cancelAACConversion() = 0;
    virtual QIcon iconImageOfSizePath(QSize size, const QString& path) = 0;
    virtual bool isFolder(const QString& path) = 0;
    // "m:ss".
    virtual QString frameToTime(uint64_t seconds) = 0;
    // Adds the acceptable files below `folder` at `row`, as a drop does.
    virtual void recursiveAddNodeChildrenRow(const QString& folder, int row) = 0;
    // Queues `path` for conversion to AIFF, inserted later at `position` (-1 appends).
    virtual void convertAACToAIFFTitleArtistPosition(const QString& path, const QString& title,
                                                     const QString& artist, int position) = 0;
    virtual void startSwapCDTrackToHDThreadFromDriveRef(const std::vector<CDTrackCopyJob>& jobs,
                                                        deviceRef drive) = 0;
    // 0 is ignored.
    virtual void setCDRomRef(deviceRef drive) = 0;
    virtual void startUpdateCDDBTimer() = 0;
    virtual void setCopyToHDOn(bool on) = 0;
    // Lists the folders among `paths` and measures the audio files on a worker, under the
    // window's progress sheet, then runs `addPath` for each path in turn on the main thread,
    // where the list's folder walk and file checks find those readings ready. `addPath`
    // answering false ends the adding there; `finish` follows the last path or a Cancel.
    // Nothing happens while the list is being filled already.
    virtual void addPathsAfterReading(const QStringList& paths,
                                      std::function<bool(const QString& path)> addPath,
                                      std::function<void()> finish) = 0;
};

// The video track table's data source.
class VideoListModel : public platform::kit::TableDataSource {
  public:
    virtual FS_List* listData() = 0;
    virtual void setListData(FS_List* list) = 0;
    // Attaches a VideoTrackInfo: the icon, then the quick parse of the file.
    virtual void setupNodeInfo(FS_Node* node) = 0;
    virtual void setNewFilter(const QString& filter) = 0;
    virtual void setLayoutIsBusy(bool busy) = 0;
    virtual bool isFolder(const QString& path) = 0;
    virtual QString currentPath() = 0;
    // "m:ss".
    virtual QString secondsToTimeString(double seconds) = 0;
    virtual void recursiveAddNodeChildrenRow(const QString& folder, int row) = 0;
    // An Add panel's chosen file: false when it is no stream of the disc's kind, or no file
    // that can be read, to be named when the adding ends.
    virtual bool takesChosenFile(const QString& /*path*/) { return true; }
    // What an Add panel's adding of `paths` reads on its worker before the table is asked of
    // them on the main thread: the walks of the folders and the scans of the movies.
    virtual layoutfill::LayoutFiller::ReadAhead chosenFilesAhead(const QStringList& /*paths*/) {
        return {};
    }
    // Tells, in one notification, what the adding left out; nothing when it left nothing out.
    virtual void reportLeftOut() {}
};

// The data outline's data source (data, picture and MP3 discs).
class DataTreeModel : public platform::kit::OutlineDataSource {
  public:
    virtual FS_Tree* treeData() = 0;
    // Replaces the tree and deletes the former one; null or the same tree is ignored.
    virtual void setTreeData(FS_Tree* tree) = 0;
    virtual void setupNodeInfo(FS_Node* node) = 0;
    virtual QIcon iconImageOfSizePathNode(QSize size, const QString& path, FS_Node* node) = 0;
    virtual bool isFolder(const QString& path) = 0;
    virtual bool isSymLink(const QString& path) = 0;
    virtual void setNewFilter(const QString& filter) = 0;
    virtual void setLayoutIsBusy(bool busy) = 0;
    // Adds the folder's contents below `parent`, recursively, by the model's own rules.
    virtual void CCIterateFolderParentNode(const FSRef& folder, FS_Node* parent) = 0;
    // The same reading of the folder at `path`, made ready on the main thread to run on a
    // worker ahead of the adding (GUI/LayoutFill); null when this layout reads nothing ahead.
    virtual std::shared_ptr<layoutfill::PrereadFolder> prereadFolder(const std::string& /*path*/) {
        return nullptr;
    }
    // Data and picture outlines only; the MP3 outline answers false.
    virtual bool myPathMakeFSRefRetFSRef(const QString& path, FSRef* ref) = 0;
    virtual bool filterTest(const QString& path) = 0;
    // Why an Add panel's chosen item stays out: the user may not read it (a folder: list and
    // enter it), it is no regular file, the filter refuses it, or it holds nothing of the
    // layout's kind. Asked on the adding's worker: it holds copies of what it asks of the
    // layout. Null: the layout leaves none out here.
    virtual layoutfill::LayoutFiller::Refusal chosenItemRefusal() const { return {}; }
    // The data disc outline's DVD-Video drop rules.
    virtual void setIsDVDVideo(bool /*on*/) {}
    // A DVD-Video layout takes the folder at `path`, named VIDEO_TS or AUDIO_TS, in place of
    // its own, as a drop of it does (`single`: it is all that is added); false when the path
    // is added as any other item.
    virtual bool addDVDVideoFolder(const QString& /*path*/, bool /*single*/) { return false; }
    // Tells the user that the items at `paths` were not added: their folder already holds
    // their titles in some letter case.
    virtual void reportNameClashes(const QStringList& /*paths*/) {}
    // The item at `path`, which chosenItemRefusal left out for `why`: named with the rest
    // when the adding ends.
    virtual void noteRefusedItem(const QString& /*path*/, LeftOutReason /*why*/) {}
    // An MP3 Add panel's chosen file: false when the layout leaves it out for what it is or
    // holds, to be named when the adding ends.
    virtual bool takesChosenFile(const QString& /*path*/) { return true; }
    // What an Add panel's adding of `paths` reads on its worker before takesChosenFile is
    // asked on the main thread: the MP3 outline's decoder measures of the files.
    virtual layoutfill::LayoutFiller::ReadAhead chosenFilesAhead(const QStringList& /*paths*/) {
        return {};
    }
    // A chosen folder just read into `folder`: a layout of one kind of file takes out the
    // folders that hold none of its files; false when `folder` itself holds none, and stays
    // out.
    virtual bool keepsReadFolder(FS_Node* /*folder*/) { return true; }
    // Tells, in one alert, what the adding left out; nothing when it left nothing out.
    virtual void reportLeftOut() {}
    // The item at `path`, one the running adding adds itself, is the first the item cap
    // leaves out: named with the rest when the adding ends.
    virtual void notePastCap(const QString& /*path*/) {}
    // The places an adding starting now has left under the item cap; the model keeps it to
    // tell how many items the adding left out at the cap.
    virtual std::shared_ptr<engine::filetree::ItemRoom> roomForAdding() {
        return engine::filetree::roomLeftIn(treeData());
    }
};

// The MP3 disc outline: a data outline with a play list and an encode queue.
class Mp3LayoutModel : public DataTreeModel {
  public:
    // The play list, in play order.
    virtual FS_List* listRef() = 0;
    // Replaces the play list, freeing the former one; null or the same list is ignored.
    virtual void setListData(FS_List* list) = 0;
    // Node -> path of its temporary MP3 output.
    virtual std::map<FS_Node*, QString>& encodeNodeDict() = 0;
    // Nodes in the order queued for encoding.
    virtual std::vector<FS_Node*>& nodesToEncodeArray() = 0;
    // The file nodes leave the encode map (their temporary outputs deleted), the encode queue
    // and the play list, each passed over once: half a million leaving one by one would hold
    // the window.
    void forgetFiles(const std::vector<FS_Node*>& files);
    virtual void convertAACToAIFFParentNode(const QString& path, FS_Node* parent) = 0;
    virtual QString currentAACConvertFile() = 0;
    // The conversion sheet's Cancel: nothing queued so far is added.
    virtual void cancelAACConversion() = 0;
    // Points the nodes back at their source files after a burn from encoded files.
    virtual void swapDictWithTree() = 0;
    virtual bool isAutorunMP3CD() = 0;
    virtual void deleteAutoRunMP3CDNodes() = 0;
    bool myPathMakeFSRefRetFSRef(const QString&, FSRef*) override { return false; }
    bool filterTest(const QString&) override { return false; }
};

}  // namespace gui
