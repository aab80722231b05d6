#pragma once
// The audio track table's model, shared by the audio CD, mixed-mode, CD-Extra and live
// recording windows: it owns the tracks a burn writes (an FS_List, one node per track, each
// with its AudioTrackInfo), the disc's CD-Text, the table's columns and cells, and takes new
// tracks from drops (files, folders, rows of this or another audio table) and play lists.
// It shows no alerts: every change and refusal goes out as a notification with its table as
// object. The workers (copy of CD tracks, AAC conversion, CDDB titles) are AudioTrackWorkers.

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GUI/AudioLayout/AudioTrackInfo.h"
#include "GUI/LayoutFill/LayoutFiller.h"
#include "GUI/PlayListImport/PlayListEntry.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {

class AudioTrackWorkers;

// The private drag type of audio table rows: their node handles, valid in this process only.
inline const QString PYQ_AudioLayoutTableViewPboardType =
    QStringLiteral("PYQ_AudioLayoutTableViewPboardType");
// Files promised by another program's drag; always refused.
inline const QString kFilesPromisePboardType =
    QStringLiteral("Apple files promise pasteboard type");

// The table holds at most 99 tracks: a drop stops once it holds more than this many rows.
inline constexpr int kAudioTrackRowLimit = 98;

class AudioLayoutCtlr : public AudioListModel, public platform::kit::TableDelegate {
  public:
    // An empty list, copying CD tracks to disk on, no filter, not busy.
    AudioLayoutCtlr();
    // Deletes the list with its nodes and records.
    ~AudioLayoutCtlr() override;
    AudioLayoutCtlr(const AudioLayoutCtlr&) = delete;
    AudioLayoutCtlr& operator=(const AudioLayoutCtlr&) = delete;

    // Serves `view` (awakeFromNib): the "Track", "Title", "Pause" and "Length" columns, the
    // three drag types, data source and delegate.
    void install(platform::kit::TableView& view);
    platform::kit::TableView* tableView() const { return view_; }
    // The model serving `view` when it is a live audio table; null otherwise.
    static AudioLayoutCtlr* forView(const QObject* view);

    // Replaces the workers (tests put recording ones in place).
    void setWorkers(std::unique_ptr<AudioTrackWorkers> workers);
    AudioTrackWorkers& workers() { return *workers_; }

    // ---- AudioListModel ----
    FS_List* listData() override { return listData_; }
    void setListData(FS_List* list) override;
    void setupNodeInfo(FS_Node* node) override;
    void setNewFilter(const QString& filter) override;
    void setLayoutIsBusy(bool busy) override { layoutIsBusy_ = busy; }
    AudioCDText* getDiscCDText() override { return &CDTDiscCDText; }
    std::vector<FS_Node*>& getArrayOfCDDBNodes() override { return arrayOfCDDBNodes_; }
    QString getDiscTitle() override { return discTitle_; }
    QString currentPath() override;
    QString currentAACConvertFile() override;
    void cancelAACConversion() override;
    QIcon iconImageOfSizePath(QSize size, const QString& path) override;
    bool isFolder(const QString& path) override;
    QString frameToTime(uint64_t seconds) override { return FrameToTime(seconds); }
    void recursiveAddNodeChildrenRow(const QString& folder, int row) override;
    void convertAACToAIFFTitleArtistPosition(const QString& path, const QString& title,
                                             const QString& artist, int position) override;
    void startSwapCDTrackToHDThreadFromDriveRef(const std::vector<CDTrackCopyJob>& jobs,
                                                deviceRef drive) override;
    void setCDRomRef(deviceRef drive) override;
    void startUpdateCDDBTimer() override;
    void setCopyToHDOn(bool on) override { copyToHD_ = on; }
    void addPathsAfterReading(const QStringList& paths,
                              std::function<bool(const QString& path)> addPath,
                              std::function<void()> finish) override;

    // ---- the rest of the list's operations ----
    // Adds the entries' files in order, with their titles and artists as CD-Text; names the
    // entries it leaves out with `unread` (rows of the list that gave no entry, of
    // `unreadTotal`) and counts `notKept` entries past the limit beside those named.
    void setPlayList(const PlayList& playList, const LeftOutFiles& unread = {},
                     size_t unreadTotal = 0, size_t notKept = 0);
    // Measures the files of a play list's entries (off the main thread); what it answers
    // offers the measures to setPlayList while it is held.
    static std::function<std::shared_ptr<void>()> preparePlayList(const PlayList& playList);
    bool copyToHDOn() const { return copyToHD_; }
    deviceRef cdRomRef() const { return cdRomRef_; }
    void setWindowIsClosing(bool closing);
    bool layoutIsBusy() const { return layoutIsBusy_; }
    // Whether a drop or an Add panel's adding is still putting tracks in.
    bool isAdding() const { return IsFilling(); }
    const QString& filterExtension() const { return filterExtension_; }
    // Sets the last CDDB result's disc title (the workers post the change).
    void setDiscTitle(const QString& title) { discTitle_ = title; }
    // Puts `node` at `row`, or at the end when `row` is -1 or the track count.
    void insertTrack(FS_Node* node, int row);
    // Posts `name` with the table as object.
    void post(const QString& name, const QVariantMap& userInfo = {});
    void reloadTable();

    // ---- table data source and delegate ----
    int numberOfRowsInTableView(platform::kit::TableView& view) override;
    QVariant tableViewObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                   const QString& column, int row) override;
    void tableViewSetObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                  const QVariant& value, const QString& column,
                                                  int row) override;
    bool tableViewWriteRowsToPasteboard(platform::kit::TableView& view, const QList<int>& rows,
                                        platform::kit::Pasteboard& pasteboard) override;
    unsigned tableViewValidateDropProposedRowProposedDropOperation(
        platform::kit::TableView& view, const platform::kit::DraggingInfo& info, int row,
        platform::kit::DropOperation operation) override;
    bool tableViewAcceptDropRowDropOperation(platform::kit::TableView& view,
                                             const platform::kit::DraggingInfo& info, int row,
                                             platform::kit::DropOperation operation) override;
    void tableViewWillDisplayCellForTableColumnRow(platform::kit::TableView& view,
                                                   platform::kit::Cell& cell, const QString& column,
                                                   int row) override;

    // The disc-level CD-Text: album title, performer, songwriter, composer, arranger.
    AudioCDText CDTDiscCDText{};

  private:
    // The kinds of drop (AudioLayoutDrops.cpp).
    bool MoveRows(int row);
    bool CopyRowsOfOtherTable(const QVariantList& handles, AudioLayoutCtlr* source, int row);
    void CopyTrackRecord(FS_Node* node, FS_Node* original);
    bool DropFiles(const QStringList& paths, int row);
    // The folder walk: one level, then its folders; `walked` holds the folders entered.
    enum class WalkEnd { Done, Limit, NoSpace };
    // The folder's files through the program's folder reader, in its order; at the track limit
    // the files not taken go into `overLimit`. What the walk leaves out is named, and so is a
    // folder that gives no file at all. Its tracks go in at `row` (-1: at the end), which
    // then moves past them.
    WalkEnd Walk(const QString& folder, int& row, LeftOutFiles* overLimit);
    // What the folder reader found in a folder: its files as the walk takes them, in order,
    // and the folders below it.
    struct FolderFiles {
        std::vector<std::string> files;
        std::vector<std::string> folders;
    };
    // The files of `folder`, with what the read left out.
    static FolderFiles FilesOf(const QString& folder, const std::atomic<bool>* stop,
                               LeftOutFiles& leftOut);
    // Adding one file at `row`, which then moves past it; false when the drop must end (no
    // temporary space).
    bool AddOneFile(const QString& path, int& row, std::vector<CDTrackCopyJob>& jobs);
    // The steps a file of a drop and of a folder walk share, from the conversion on; `row`
    // then moves past the track it made.
    bool AddCandidateFile(const QString& path, int& row, std::vector<CDTrackCopyJob>& jobs);
    // A protected "m4p" file the media layer cannot decode; safe on any thread.
    static bool IsProtectedM4P(const QString& path);
    bool IsRefusedM4P(const QString& path);
    // Whether a drop's fill runs in the table's window: drops are refused meanwhile.
    bool IsFilling() const;
    // The worker's reading ahead of an adding of `paths`, offered to its steps.
    layoutfill::LayoutFiller::ReadAhead ReadAheadOf(const QStringList& paths);
    // What a drop's worker read ahead: the files of each dropped folder, the decoders'
    // measures.
    struct ReadAhead {
        std::map<QString, FolderFiles> folders;
        // What the walk of each folder left out, named.
        std::map<QString, LeftOutFiles> leftOut;
        std::shared_ptr<const AudioMeasureOffer::Measures> measures;
    };
    bool FilterTakes(const QString& path) const;
    LeftOutReason FilterChoice() const;
    bool ShowsAll() const;
    LeftOutReason FolderFileRefusal(const QString& path) const;
    void HandOverJobs(std::vector<CDTrackCopyJob>& jobs);
    bool AtTrackLimit() const;
    // Tells of the track limit, naming `overLimit`, after the files left out before it.
    void PostTooManyTracks(const LeftOutFiles& overLimit);
    // Posts the files left out so far, if any, and forgets them.
    void ReportLeftOut();

    platform::kit::TableView* view_ = nullptr;
    FS_List* listData_ = nullptr;
    std::unique_ptr<AudioTrackWorkers> workers_;
    std::vector<FS_Node*> arrayOfCDDBNodes_;
    QString discTitle_;
    QString filterExtension_;
    deviceRef cdRomRef_ = 0;
    bool copyToHD_ = true;
    bool layoutIsBusy_ = false;
    // A running drop's fill and, during its steps, what it read ahead.
    std::unique_ptr<layoutfill::LayoutFiller> fill_;
    const ReadAhead* readAhead_ = nullptr;
    // What the adding under way left out, in the order met.
    LeftOutFiles leftOut_;
};

}  // namespace gui
