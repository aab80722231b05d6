/*
 * Supplies working data sources for the project window's audio, video, data and MP3 layouts, and
 * keeps counts and arguments in public fields for a test to read afterwards. The audio, video and
 * data models each pair an engine list or tree with a view pointer, both null at the start. The
 * MP3 model instead holds a whole data tree model, hands most tree questions to it, and adds a
 * play list and an encode queue of its own. Edits reach a model through its setters or through the
 * pointers and references its getters return.
 */
#pragma once
// Small, real layout models for the project window's tests: lists and trees are engine
// FS_List/FS_Tree objects, records are the engine's, and every call a test may ask about is
// remembered. Each model becomes its view's data source with install().

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "GUI/LayoutFill/LayoutFiller.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"

namespace projectwindowtest {

// What the models share: the filter, the busy mark and the view they serve.
struct ModelRecord {
    QString filter;
    bool busy = false;
    // A busy period that has ended leaves `busy` at false again, so only a count can show that one
    // took place.
    int busyChanges = 0;
    // What an adding's checks left out, in the order told.
    std::vector<std::pair<QString, gui::LeftOutReason>> refused;
};

// The largest of the list models: besides its rows it answers for CD-Text, CDDB nodes, conversion
// and copying to disk. Some of these calls do no real work and only leave a number or a flag
// behind, so a test can drive the window without a drive or a lookup.
class ReferenceAudioListModel final : public gui::AudioListModel {
  public:
    ReferenceAudioListModel();
    ~ReferenceAudioListModel() override;
    void install(platform::kit::TableView& view);
    platform::kit::TableView* view() const { return view_; }

    // Appends a track of the file at `path` titled `title`, with its record.
    FS_Node* appendTrack(const QString& path, const QString& title);

    int numberOfRowsInTableView(platform::kit::TableView& view) override;
    QVariant tableViewObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                   const QString& column, int row) override;

    // Hands out the model's own pointer, not a copy. setListData() can put another list in its
    // place, so fetch the pointer again after such a call instead of holding on to it.
    FS_List* listData() override { return list_; }
    void setListData(FS_List* list) override;
    void setupNodeInfo(FS_Node* node) override;
    void setNewFilter(const QString& filter) override;
    void setLayoutIsBusy(bool busy) override;
    // Points into this object: it is never null, edits through it change the disc's text at once,
    // and it must not be used after the model is gone.
    AudioCDText* getDiscCDText() override { return &discText_; }
    std::vector<FS_Node*>& getArrayOfCDDBNodes() override { return cddbNodes_; }
    QString getDiscTitle() override { return discTitle; }
    QString currentPath() override;
    // The name is always empty, so a caller asking for the file now being converted is told there
    // is none, even when `conversions` has entries.
    QString currentAACConvertFile() override { return {}; }
    void cancelAACConversion() override { ++conversionCancels; }
    QIcon iconImageOfSizePath(QSize size, const QString& path) override;
    bool isFolder(const QString& path) override;
    QString frameToTime(uint64_t seconds) override;
    void recursiveAddNodeChildrenRow(const QString& folder, int row) override;
    void convertAACToAIFFTitleArtistPosition(const QString& path, const QString& title,
                                             const QString& artist, int position) override;
    void startSwapCDTrackToHDThreadFromDriveRef(const std::vector<gui::CDTrackCopyJob>& jobs,
                                                deviceRef drive) override;
    void setCDRomRef(deviceRef drive) override;
    // No timer begins and no lookup follows from this call; only the count goes up. A test that
    // wants an answer applied calls CDDBInfoReady() itself.
    void startUpdateCDDBTimer() override { ++cddbTimerStarts; }
    void setCopyToHDOn(bool on) override { copyToHD = on; }
    // As the program's list: the chosen files are measured on a worker first, under the
    // window's progress sheet; nothing happens while an adding runs.
    void addPathsAfterReading(const QStringList& paths,
                              std::function<bool(const QString& path)> addPath,
                              std::function<void()> finish) override;
    // Whether an adding runs.
    bool isAdding() const { return fill_ != nullptr && fill_->isRunning(); }
    // Applies the CDDB client's answer as the program's audio list does: the disc's artist
    // and album into its CD-Text and title, track n's title (n from the first two characters
    // of the file name) to the waiting tracks.
    void CDDBInfoReady();

    ModelRecord record;
    QString discTitle;
    QStringList conversions;
    int conversionCancels = 0;
    // One start call hands over a whole vector, so jobs and starts are different numbers: a single
    // call with three jobs is one start.
    std::vector<gui::CDTrackCopyJob> copyJobs;
    int copyStarts = 0;  // calls that started copy jobs
    deviceRef cdRomRef = 0;
    int cddbTimerStarts = 0;
    bool copyToHD = false;

  private:
    // Posts the notifications of an edit with the table as object.
    void PostAdded();

    FS_List* list_ = nullptr;
    platform::kit::TableView* view_ = nullptr;
    // The braces value-initialise the text, so if it is a plain struct its members begin as zeros
    // and not as whatever the memory held.
    AudioCDText discText_{};
    std::vector<FS_Node*> cddbNodes_;
    // Null until an adding has created it. A filler may still be held after its run, which is why
    // isAdding() tests the pointer and then asks isRunning(). As the last member it is destroyed
    // first, while the list pointer, the view pointer and the node vector still exist.
    std::unique_ptr<gui::layoutfill::LayoutFiller> fill_;
};

// The plainest model: a list, a view and a record, with no filler, no conversions and no copy
// jobs. It has no view() getter, so a test reaches the table through the window.
class ReferenceVideoListModel final : public gui::VideoListModel {
  public:
    ReferenceVideoListModel();
    ~ReferenceVideoListModel() override;
    void install(platform::kit::TableView& view);

    int numberOfRowsInTableView(platform::kit::TableView& view) override;
    QVariant tableViewObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                   const QString& column, int row) override;

    FS_List* listData() override { return list_; }
    void setListData(FS_List* list) override;
    void setupNodeInfo(FS_Node* node) override;
    void setNewFilter(const QString& filter) override;
    void setLayoutIsBusy(bool busy) override;
    bool isFolder(const QString& path) override;
    QString currentPath() override;
    QString secondsToTimeString(double seconds) override;
    void recursiveAddNodeChildrenRow(const QString& folder, int row) override;

    ModelRecord record;

  private:
    FS_List* list_ = nullptr;
    platform::kit::TableView* view_ = nullptr;
};

// Serves the outline of every layout but MP3, and is also the engine room of the MP3 model, which
// contains one instead of deriving from it. A change in behaviour here therefore shows up in both.
class ReferenceDataTreeModel : public gui::DataTreeModel {
  public:
    // A tree whose root is titled `volumeName`.
    explicit ReferenceDataTreeModel(const char* volumeName = "Untitled");
    ~ReferenceDataTreeModel() override;
    void install(platform::kit::OutlineView& view);
    platform::kit::OutlineView* view() const { return view_; }

    // The outline is answered one level at a time: this count bounds the index that
    // outlineViewChildOfItem() is then given for the same item, so the two must agree on which
    // children exist.
    int outlineViewNumberOfChildrenOfItem(platform::kit::OutlineView& view,
                                          platform::kit::OutlineItem item) override;
    platform::kit::OutlineItem outlineViewChildOfItem(platform::kit::OutlineView& view, int index,
                                                      platform::kit::OutlineItem item) override;
    bool outlineViewIsItemExpandable(platform::kit::OutlineView& view,
                                     platform::kit::OutlineItem item) override;
    QVariant outlineViewObjectValueForTableColumnByItem(platform::kit::OutlineView& view,
                                                        const QString& column,
                                                        platform::kit::OutlineItem item) override;
    // The MP3 model declares no override of this one and does not pass it on, so a change made
    // here does not reach edits in the MP3 outline.
    void outlineViewSetObjectValueForTableColumnByItem(platform::kit::OutlineView& view,
                                                       const QVariant& value, const QString& column,
                                                       platform::kit::OutlineItem item) override;

    FS_Tree* treeData() override { return tree_; }
    void setTreeData(FS_Tree* tree) override;
    void setupNodeInfo(FS_Node* node) override;
    QIcon iconImageOfSizePathNode(QSize size, const QString& path, FS_Node* node) override;
    bool isFolder(const QString& path) override;
    bool isSymLink(const QString& path) override;
    void setNewFilter(const QString& filter) override;
    void setLayoutIsBusy(bool busy) override;
    void CCIterateFolderParentNode(const FSRef& folder, FS_Node* parent) override;
    bool myPathMakeFSRefRetFSRef(const QString& path, FSRef* ref) override;
    bool filterTest(const QString& path) override;
    // What the file system says first, then the filter.
    gui::layoutfill::LayoutFiller::Refusal chosenItemRefusal() const override;
    // Appends without looking for an earlier entry: a path refused twice is listed twice, and each
    // keeps the reason given with it.
    void noteRefusedItem(const QString& path, gui::LeftOutReason why) override {
        record.refused.emplace_back(path, why);
    }
    void setIsDVDVideo(bool on) override { dvdVideo = on; }

    ModelRecord record;
    bool dvdVideo = false;

  protected:
    // Turns the view's opaque item back into an engine node. Protected, so that a derived test
    // model can use it in its own overrides.
    FS_Node* NodeOf(platform::kit::OutlineItem item) const;

  private:
    FS_Tree* tree_ = nullptr;
    platform::kit::OutlineView* view_ = nullptr;
};

class ReferenceMp3LayoutModel final : public gui::Mp3LayoutModel {
  public:
    ReferenceMp3LayoutModel();
    ~ReferenceMp3LayoutModel() override;
    void install(platform::kit::OutlineView& view);

    int outlineViewNumberOfChildrenOfItem(platform::kit::OutlineView& view,
                                          platform::kit::OutlineItem item) override;
    platform::kit::OutlineItem outlineViewChildOfItem(platform::kit::OutlineView& view, int index,
                                                      platform::kit::OutlineItem item) override;
    bool outlineViewIsItemExpandable(platform::kit::OutlineView& view,
                                     platform::kit::OutlineItem item) override;
    QVariant outlineViewObjectValueForTableColumnByItem(platform::kit::OutlineView& view,
                                                        const QString& column,
                                                        platform::kit::OutlineItem item) override;

    // The tree lives in the inner model only; there is no second pointer here that could drift
    // from it. Setting and reading both go through `data_`, so a tree set here is the one the
    // forwarded calls work on.
    FS_Tree* treeData() override { return data_.treeData(); }
    void setTreeData(FS_Tree* tree) override { data_.setTreeData(tree); }
    void setupNodeInfo(FS_Node* node) override { data_.setupNodeInfo(node); }
    QIcon iconImageOfSizePathNode(QSize size, const QString& path, FS_Node* node) override {
        return data_.iconImageOfSizePathNode(size, path, node);
    }
    bool isFolder(const QString& path) override { return data_.isFolder(path); }
    bool isSymLink(const QString& path) override { return data_.isSymLink(path); }
    void setNewFilter(const QString& filter) override;
    void setLayoutIsBusy(bool busy) override;
    void CCIterateFolderParentNode(const FSRef& folder, FS_Node* parent) override {
        data_.CCIterateFolderParentNode(folder, parent);
    }

    FS_List* listRef() override { return playList_; }
    void setListData(FS_List* list) override;
    // Callers change the map and the queue in place through these references. Both hold bare node
    // addresses and own nothing, so a node that is freed has to leave both, or a dangling pointer
    // stays behind.
    std::map<FS_Node*, QString>& encodeNodeDict() override { return encodeMap_; }
    std::vector<FS_Node*>& nodesToEncodeArray() override { return encodeQueue_; }
    void convertAACToAIFFParentNode(const QString& path, FS_Node* parent) override;
    QString currentAACConvertFile() override { return {}; }
    void cancelAACConversion() override { ++conversionCancels; }
    void swapDictWithTree() override;
    bool isAutorunMP3CD() override { return autorun; }
    // Removes no nodes from the tree; it only drops the flag, so isAutorunMP3CD() answers false
    // from then on. A test sets `autorun` to true beforehand to see the change.
    void deleteAutoRunMP3CDNodes() override { autorun = false; }

    // The inner model has a record too, but it is private here, so a test sees only what is
    // written to this one.
    ModelRecord record;
    QStringList conversions;
    int conversionCancels = 0;
    int swaps = 0;
    bool autorun = false;

  private:
    ReferenceDataTreeModel data_;
    FS_List* playList_ = nullptr;
    std::map<FS_Node*, QString> encodeMap_;
    std::vector<FS_Node*> encodeQueue_;
};

}  // namespace projectwindowtest
