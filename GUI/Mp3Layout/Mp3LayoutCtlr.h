#pragma once
// The MP3 CD's model: the disc tree its outline shows, the play list its play-list table
// shows, and the files still to be encoded to MP3 before a burn. Every file that is not an MP3
// file is shown under its future ".mp3" name with an estimated size and queued; AAC files are
// first converted to AIFF on a worker. Before a burn the queued nodes are given their temporary
// outputs, which the encoder makes, and swapped to them, and back afterwards; an autorun disc gets
// "autorun.inf", "Play.exe" and a written "playlist.m3u" at its root. Events go out as
// notifications with the outline as object; the model shows no alerts.

#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GUI/DataLayout/FolderReader.h"
#include "GUI/DataLayout/OutlineLayoutCtlr.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/Mp3Layout/Mp3LoadedLayouts.h"
#include "GUI/Mp3Layout/Mp3PlayListRows.h"

namespace platform::kit {
class Timer;
}

namespace gui {

class Mp3AacConversion;
class Mp3LoadedLayouts;

class Mp3LayoutCtlr : public OutlineLayoutCtlr<Mp3LayoutModel> {
  public:
    static inline const QString kOutlinePboardType =
        QStringLiteral("PYQ_Mp3LayoutOutlineViewPboardType");

    // An empty layout: a root "Untitled" shown expanded, an empty play list.
    Mp3LayoutCtlr();
    // Deletes the tree, frees the play list without its nodes; a running conversion's
    // results are dropped.
    ~Mp3LayoutCtlr() override;

    // Serves the play-list sheet's rows; install() serves the outline.
    void installPlayList(platform::kit::OutlineView& view);
    // The model that serves `view`, when it is a live MP3 outline.
    static Mp3LayoutCtlr* forView(const QObject* view);
    platform::kit::OutlineView* playListView() const { return playList_.view(); }
    Mp3PlayListRows& playListRows() { return playList_; }

    // DataTreeModel
    // Takes a tree read from a project and queues its non-MP3 files; a tree the document's
    // worker decoded comes with them queued, and with its play list bound (Mp3LoadedLayouts).
    void setTreeData(FS_Tree* tree) override;
    void setupNodeInfo(FS_Node* node) override;
    QIcon iconImageOfSizePathNode(QSize size, const QString& path, FS_Node* node) override;
    void CCIterateFolderParentNode(const FSRef& folder, FS_Node* parent) override;
    // Reads by the rules of the moment on the worker; the queueing, the play list, the
    // notifications and the conversions it meets wait as steps for the main thread.
    std::shared_ptr<layoutfill::PrereadFolder> prereadFolder(const std::string& path) override;
    bool filterTest(const QString& path) override;
    // Files of no sound or no MP3 stream, pipes, links to nothing, files the user may not read
    // and folders holding no file of the disc are named, in one alert when the adding ends.
    bool takesChosenFile(const QString& path) override;
    layoutfill::LayoutFiller::ReadAhead chosenFilesAhead(const QStringList& paths) override;
    bool keepsReadFolder(FS_Node* folder) override;
    void reportLeftOut() override;
    void notePastCap(const QString& path) override;
    void reportNameClashes(const QStringList& paths) override;

    // Mp3LayoutModel
    FS_List* listRef() override { return listRef_; }
    // Takes a play list read from a project: each entry is bound to the first file node of the
    // tree with its source path and title not bound yet; the rest are dropped. The read
    // entries are freed off the main thread.
    void setListData(FS_List* list) override;
    // An output is empty until the encoding names it (giveOutputs).
    std::map<FS_Node*, QString>& encodeNodeDict() override { return encodeNodeDict_; }
    std::vector<FS_Node*>& nodesToEncodeArray() override { return nodesToEncodeArray_; }
    void convertAACToAIFFParentNode(const QString& path, FS_Node* parent) override;
    QString currentAACConvertFile() override;
    void cancelAACConversion() override;
    // Gives each queued file without one the path of its output, in one new temporary folder on
    // a volume with room for their estimates; nothing is made in it. False, the window told,
    // when no volume has room.
    bool giveOutputs();
    // Swapping to the outputs gives the missing ones first; without room nothing is swapped.
    void swapDictWithTree() override;
    // The queued nodes stand on their temporary outputs (between two swaps).
    bool isSwapped() const { return swapped_; }
    bool isAutorunMP3CD() override { return isAutorunCD_; }
    void deleteAutoRunMP3CDNodes() override;

    // The MP3-only switch: turning it on removes every file whose title is not an ".mp3" one.
    bool isMp3FilterOn() const { return mp3FilterON_; }
    void setMp3FilterOn(bool on);
    uint32_t totalItems() const { return totalItems_; }
    // 0 or the first error of reading `folder` into `parent`.
    int CCIterateFolder(const FSRef& folder, FS_Node* parent);
    // Copies the children of another MP3 outline's `source` below `destination`.
    void recursiveAddNodeChildrenUseParent(FS_Node* source, FS_Node* destination);

    // The encode queue and its temporary outputs.
    void clearNodesArray() { nodesToEncodeArray_.clear(); }
    void clearNodesToEncode() { encodeNodeDict_.clear(); }
    // Deletes the outputs that lie inside the temporary folders (and their folders once
    // empty), then empties the map.
    void cleanEncodedFiles();
    // Whether an AAC conversion runs.
    bool isConvertingAAC() const;

    // The autorun files: "autorun.inf" and "Play.exe" from the resources and a play list
    // written for the disc, added to the root.
    void createAutoRunMP3CDNodes();
    // The play-list lines for the current tree and play list (CR LF after each).
    QByteArray generateMP3Playlist();
    const QString& playListPath() const { return mp3PlayListPath_; }

    // OutlineDataSource: the drops
    unsigned outlineViewValidateDropProposedItemProposedChildIndex(
        platform::kit::OutlineView& view, const platform::kit::DraggingInfo& info,
        platform::kit::OutlineItem item, int index) override;
    bool outlineViewAcceptDropItemChildIndex(platform::kit::OutlineView& view,
                                             const platform::kit::DraggingInfo& info,
                                             platform::kit::OutlineItem item, int index) override;

  private:
    friend class Mp3AacConversion;

    const QString& layoutDragType() const override { return kOutlinePboardType; }
    // Previous sessions and data or picture items are not taken.
    QStringList acceptedDragTypes() const override;
    // The play list shows the titles too.
    void ItemRenamed() override;
    void Reload();

    // The encode queue (Mp3EncodeQueue.cpp).
    // Gives a new file node its ".mp3" title and estimate and queues it; false when no
    // temporary volume has room for it.
    bool QueueForEncoding(FS_Node* node);
    // The node and everything below it leave the encode map, queue and play list.
    void ForgetEncodeEntries(FS_Node* node);
    // A node that is not kept: its entries go, then the node itself.
    void Discard(FS_Node* node);
    void updateMp3Tree();
    void removeNonMP3Files(FS_Node* folder);

    // Drops (Mp3LayoutDrops.cpp).
    bool PathQualifies(const QString& path);
    bool MoveNodes(const std::vector<FS_Node*>& nodes, FS_Node* target);
    bool CopyNodes(const std::vector<FS_Node*>& nodes, FS_Node* target);
    // False when it ended early without temporary space (known at once only when no folder
    // was read ahead).
    bool DropFiles(const QStringList& paths, FS_Node* target, bool hasTargetItem);
    enum class PathResult { kAdded, kSkipped, kNoSpace };
    // A file or link that holds nothing to encode, or a folder of none, is named.
    PathResult DropOnePath(const QString& path, bool single, FS_Node* target, bool hasTargetItem);
    PathResult AddNewNode(FS_Node* node, bool folder, FS_Node* target, bool hasTargetItem);
    bool AddOrName(FS_Node* node, FS_Node* parent, const char* source);
    // Whether a file named `name` at `path` goes into the layout by the switch, the filter
    // and the m4p rule; an AAC file is handed to conversion instead.
    bool TakesFile(const QString& path, FS_Node* parent);
    enum class FileEntry { kSkipped, kRefusedM4P, kToConvert, kTaken };
    // TakesFile's decision alone, by the switch and filter given: safe on any thread.
    static FileEntry EntryFor(const QString& path, bool mp3Only, const QString& filter,
                              const QString& all);
    // What TakesFile does beside deciding.
    void TakeEntry(FileEntry entry, const QString& path, FS_Node* parent);
    // A file node the folder reading made: queued unless it is an MP3 file, and listed; false
    // (the node gone, no temporary space told) ends the reading.
    bool TakeReadFile(FS_Node* node);
    datalayout::FolderReadRules ReadRules();

    // The play list (Mp3PlayList.cpp).
    // Lists a file node just made for the tree, which no list holds yet, at the end: no search,
    // so that adding files takes time in proportion to their count.
    void AppendToPlayList(FS_Node* node);
    // Lists `node` right after `after` (null: first); at the end when `after` left the list.
    void InsertInPlayListAfter(FS_Node* node, FS_Node* after);

    // Autorun files (Mp3Autorun.cpp).
    FS_Node* AddAutorunNode(const QString& path, const char* title);

    FS_List* listRef_ = nullptr;
    Mp3PlayListRows playList_{*this};
    bool mp3FilterON_ = false;
    uint32_t totalItems_ = 0;
    std::map<FS_Node*, QString> encodeNodeDict_;
    std::vector<FS_Node*> nodesToEncodeArray_;
    QString autorunFilePath_;
    QString mp3PlayPath_;
    QString mp3PlayListPath_;
    FS_Node* mp3PlayListNode_ = nullptr;
    FS_Node* mp3AutorunNode_ = nullptr;
    FS_Node* mp3PlayNode_ = nullptr;
    bool isAutorunCD_ = false;
    bool swapped_ = false;
    std::unique_ptr<Mp3AacConversion> aac_;
    // What the worker that read the project made of the tree taken last, until the play list
    // is taken too.
    std::unique_ptr<Mp3LoadedLayouts> loaded_;
    // What the running drop or adding left out, in the order met.
    LeftOutFiles leftOut_;
    // The files it queued for conversion: their folders wait for them.
    std::vector<QString> converting_;
    // Lets the steps of a read made ahead know whether the model is still there.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace gui
