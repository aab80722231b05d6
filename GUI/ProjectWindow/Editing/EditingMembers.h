// The members of BaseLayoutWinCtlr for the data, video and audio layout editing and the
// CD-Text editor.
// Read only inside that class's body (Core/BaseLayoutWinCtlr.h, which holds the includes and
// the state the concerns share), so it has no include guard and no includes of its own, and
// clang-format, which cannot see the class, leaves it as it stands.
// clang-format off

  public:
    // ==== Data layout editing ====
    // The items a Delete takes out in the turn of its click: smaller Deletes end there.
    static constexpr size_t kFirstRemovalBatch = 8192;
    // hook: the file-system pop-up.
    virtual void toggleFormat(QObject* sender);
    // hook: empty here.
    virtual void checkDVDMovieFormat();
    // hook
    virtual void DLrefreshData();
    virtual void DLtoggleDataOptions(QObject* sender);
    // hook: PYQ_FilesDroppedNotification from the data outline.
    virtual void filesDroppedInLayout(const platform::kit::Notification& notification);
    // hook: click and double click in the data outline.
    virtual void singleDataAction(QObject* sender);
    void doubleDataAction(QObject* sender);
    // hook: OK of the file-properties panel.
    virtual void FPOkAction(QObject* sender);
    void FPCancelAction(QObject* sender);
    // hook: empty here.
    virtual void discSpanSaveLog(QObject* sender);
    void NotEnoughSpace(const platform::kit::Notification& notification);
    void outlineViewSelectionDidChange(const platform::kit::Notification& notification);
    void updateItemsInfo(const platform::kit::Notification& notification);
    void DLtextDidEndEditing(const platform::kit::Notification& notification);
    // hook: the answer to the previous-session question asked on a drop (1 import the first
    // session, 0 not), handed to the session import.
    virtual void didDropFileEndSheetReturnCode(int returnCode);
    FS_Tree* DLgetDataTreeRef();
    FS_List* DLgetDataListRef();
    // Kept in firstTreeRef until the outline's data source exists.
    void DLloadNewDataTree(FS_Tree* tree);
    void DLloadNewDataList(FS_List* list);
    void DLnewDataItem(QObject* sender);
    // Add buttons: open panels as sheets; the chosen paths are added when they end.
    void DLaddDataItem(QObject* sender);
    void DLaddPictureItem(QObject* sender);
    void DLaddMp3Item(QObject* sender);
    void DLopenDataPanelDidEnd(const QStringList& paths, int returnCode);
    void DLopenMp3PanelDidEnd(const QStringList& paths, int returnCode);
    void DLremoveDataItem(QObject* sender);
    void DLremoveMp3Item(QObject* sender);
    void DLtoggleCDXAMode(QObject* sender);
    void DLtoggleAppleExt(QObject* sender);
    // The data and audio filter pop-ups; the filter list's sheet.
    void dataFilterChange(QObject* sender);
    void dataFilterAdd(QObject* sender);
    void dataFilterRemove(QObject* sender);
    void dataFilterClose(QObject* sender);
    // The rows of the filter list's table (row r is list entry r + 1).
    int dataFilterRowCount() const;
    QString dataFilterValueAtRow(int row) const;
    void dataFilterRenameRow(const QString& text, int row);
    void dataFilterSelectionDidChange();
    // While the burn's checks, the burn itself or a save on a worker hold the layouts, editing
    // does nothing.
    bool layoutIsBusy() const;
    // Whether the folder reader works for the data outline (a folder being read is shown
    // when done).
    bool isReadingFolders() const;

    // ==== Video layout editing ====
    void VLaddVideoTrack(QObject* sender);
    // Adds the chosen movies, in order, through a fill whose worker scans them first.
    void openVideoPanelDidEndLayout(const QStringList& paths, int returnCode);
    void VLremoveVideoTrack(QObject* sender);
    void VLrefreshVideo();
    void VLloadNewVideoList(FS_List* list);
    FS_List* VLgetVideoListRef();
    // NSTableViewSelectionDidChangeNotification of the video table (registered by the Video
    // CD windows); null argument: as if from the table.
    void VLtableViewSelectionDidChange(const platform::kit::Notification* notification);
    void VLtoggleVideoOptions(QObject* sender);
    // The preview drawer's volume control: 0 silent .. 255.
    void setPreviewVolume(int volume);
    void doubleVideoAction(QObject* sender);
    void VLDrawerClosing(const platform::kit::Notification& notification);
    void VLDrawerOpened(const platform::kit::Notification& notification);
    void VLDrawerOpening(const platform::kit::Notification& notification);
    void VLupdateVideoTrackInfo(const platform::kit::Notification& notification);
    void invalidVideoFile(const platform::kit::Notification& notification);
    void VLtooManyVideoTracks(const platform::kit::Notification& notification);

    // ==== Audio layout editing ====
    void doubleAudioAction(QObject* sender);
    void singleAudioAction(QObject* sender);
    void ALtoggleSwapToHDMode(QObject* sender);
    void ALConvertAACToAIFF(const platform::kit::Notification& notification);
    void ALFinishedConvertingAACToAIFF(const platform::kit::Notification& notification);
    void ShowAACConversionSheet();
    // The conversion sheet's Cancel; false when that sheet is not up.
    bool CancelAACConversion();
    void WaitToShowAACConversionSheet();
    void RefreshAfterConversion(const platform::kit::Notification& notification);
    void ALtooManyAudioTracks(const platform::kit::Notification& notification);
    void ALupdateAudioTrackInfo(const platform::kit::Notification& notification);
    void ALMP3ConvertFinished(const platform::kit::Notification& notification);
    void ALDiscTitleChanged(const platform::kit::Notification& notification);
    void ALNoCDDBMatchesFound(const platform::kit::Notification& notification);
    void ALMultipleCDDBMatchesFound(const platform::kit::Notification& notification);
    void M4PTracksAdded(const platform::kit::Notification& notification);
    void audioSwapStarted(const platform::kit::Notification& notification);
    void audioSwapFinished(const platform::kit::Notification& notification);
    void invalidAudioFile(const platform::kit::Notification& notification);
    // The one alert of an adding (LeftOutAlert.cpp): what a notification names is gathered,
    // and shown once no adding or conversion is under way.
    void GatherLeftOut(const platform::kit::Notification& notification, bool trackLimit);
    void ShowGatheredLeftOutWhenIdle();
    void ShowGatheredLeftOut();
    void ALaddAudioTrack(QObject* sender);
    // End of the Add panel: adds `paths` in order (returnCode kOKButton), once a worker listed
    // the folders and measured the files under the progress sheet, one path a turn.
    void openAudioPanelDidEndLayout(int returnCode, const QStringList& paths);
    void ALremoveAudioTrack(QObject* sender);
    void ALtoggleAudioOptions(QObject* sender);
    void ALtoggleVolumeBalance(QObject* sender);
    void ALMultipleMatchesOK(QObject* sender);
    void ALMultipleMatchesCancel(QObject* sender);
    // Registered by the audio windows for the audio table's selection changes.
    void ALtableViewSelectionDidChange(const platform::kit::Notification& notification);
    // The audio windows' set-up: registers the above for the audio table, when there is one.
    void ALobserveTableSelection();
    void ALloadNewAudioList(FS_List* list);
    FS_List* ALgetAudioListRef();
    void ALrefreshAudio();
    void ALStopAudioPlaying();
    void startAACUpdateTimer();
    void stopAACUpdateTimer();
    void ALAACUpdateFunction(platform::kit::Timer& timer);
    void startMovieIdleTimer();
    void stopMovieIdleTimer();
    void movieIdleFunction(platform::kit::Timer& timer);
    void m4pTracksEndSheet(int returnCode);
    // The preview's play button and position slider.
    void ALpreviewPlayPause(QObject* sender);
    void ALpreviewSeek(QObject* sender);
    // Rows of the CDDB choices table: the choices of the client's last inexact match.
    int CDDBMatchRowCount();
    QVariant CDDBMatchValue(const QString& column, int row);

    // The preview of the single selected track: loaded (myMovieObj) and shown (qtMovie).
    std::unique_ptr<platform::kit::PreviewPlayer> myMovieObj;
    bool qtMovie = false;
    // The CDDB choices table's data source: answers with the two members above.
    std::unique_ptr<platform::kit::TableDataSource> CDDBMatchSource;
    // The Add panel while it is up.
    std::unique_ptr<platform::kit::OpenPanel> ALaddPanel;

    // ==== CD-Text editor ====
    void CDTapplyToAllTitle(QObject* sender);
    void CDTapplyToAllPerformer(QObject* sender);
    void CDTapplyToAllSongwriter(QObject* sender);
    void CDTapplyToAllComposer(QObject* sender);
    void CDTapplyToAllArranger(QObject* sender);
    void CDTnextTrack(QObject* sender);
    void CDTpreviousTrack(QObject* sender);
    void CDTapplyCDText(QObject* sender);
    void CDTcancelCDText(QObject* sender);
    // Stores the page "DiscTab" or "TrackTab" into the records.
    virtual void CDTstoreCDText(const QString& identifier);
    // The CD-Text sheet's tab changes ("DiscTab", "TrackTab").
    void CDTtabViewDidSelectTabViewItem(const QString& identifier);
    // hook, before a burn with CD-Text: sets useCDText, and fills every empty field with "-"
    // when any field has text.
    virtual void checkForCDText();
    // The project file's "CD Text" dictionary, in and out. In: the entries not taken (those
    // of no track held, of no field, or not text), the first few by name.
    QStringList setCdText(const QVariantMap& cdText);
    QVariantMap getCDTextAsDictionary();

  private:
    // Data and video editing: the Add buttons' open panel and the reader of chosen folders.
    // Begins the Add buttons' open panel; `onEnd` gets the chosen paths and the answer.
    void BeginLayoutOpenPanel(const QStringList& types,
                              void (BaseLayoutWinCtlr::*onEnd)(const QStringList&, int));
    // Adds `paths` in order through `addPath` (false ends the adding), then runs `finish`.
    // Many paths are checked on a worker (`refusal`, whose refused paths the layout names
    // when the adding ends, and `readsAhead`), folders that `readsAhead` are read there too,
    // and the paths are added in turns of the event loop, under the process-progress sheet
    // when it takes long; a Cancel adds no further path.
    // `also` is read on the worker too, and offered to every path's adding.
    void FillDataLayout(const QStringList& paths,
                        const std::function<bool(const QString&)>& readsAhead,
                        std::function<bool(const QString&)> addPath, std::function<void()> finish,
                        layoutfill::LayoutFiller::ReadAhead also = {},
                        std::function<void()> shown = {},
                        layoutfill::LayoutFiller::Refusal refusal = {});
    // Adds one chosen item; one whose title an item of the target folder holds in some letter
    // case is not added and goes to `notAdded`. `totalsKept` turns false when the item went in
    // by a way that leaves the tree's running totals behind (a DVD-Video folder).
    // Sets `changed` when the tree took the item; the caller shows it, once a turn.
    bool AddDataPath(const QString& path, bool replaceRoot, bool single, QStringList& notAdded,
                     bool& totalsKept, bool& changed);
    // Set by an adding that kept the tree's running totals: the next DLrefreshData shows them
    // as they stand instead of walking the whole tree again.
    bool totalsKept_ = false;
    // What an adding from the audio Add panel gathers as it goes: the copy-from-CD jobs and
    // their drive, the files it left out; the chosen paths and the next one's place.
    struct AudioPanelAdding {
        std::vector<QVariantMap> jobs;  // CDTrackCopyJob
        deviceRef drive = 0;
        LeftOutFiles leftOut;
        QStringList paths;
        qsizetype next = 0;
    };
    // Names the files `adding` left out, once.
    void ReportAudioPanelLeftOut(AudioPanelAdding& adding);
    // One chosen path of the audio Add panel; false ends the adding there.
    bool AddAudioPanelPath(AudioPanelAdding& adding, const QString& path);
    void StartAudioPanelJobs(AudioPanelAdding& adding);
    bool AddMp3Path(const QString& path);
    // One chosen path of the video Add panel; false ends the adding there. `refused`: a file
    // the window's own version check refused, told once when the adding ends.
    bool AddVideoPanelPath(const QString& path, bool& refused);
    void ReportVideoPanelLeftOut(bool& refused);
    void RemoveSelectedDataItems(bool mp3);
    // A Delete under way: the chosen nodes (highest row first), taken out a batch per turn of
    // the event loop, each turn leaving the tree, the MP3 lists and the outline agreeing; what
    // was taken out is freed once all is.
    struct Removal {
        std::vector<FS_Node*> nodes;
        size_t next = 0;
        bool mp3 = false;
        platform::kit::TurnBatch batch{kFirstRemovalBatch};
        std::unique_ptr<std::vector<std::unique_ptr<FS_Node>>> taken =
            std::make_unique<std::vector<std::unique_ptr<FS_Node>>>();
    };
    void RemoveBatch(const std::shared_ptr<Removal>& removal);
    void EndRemoval(Removal& removal);
    // Beep and a one-button alert sheet of two GUIMsgs keys, shown after a sheet that is up;
    // nothing while an alert of the layout is still waiting for its answer.
    void ShowLayoutAlert(const char* titleKey, const char* messageKey);
    // The same with a message of its own, and `details` under Show Details.
    void ShowLayoutAlert(const char* titleKey, const QString& message, const QString& details);
