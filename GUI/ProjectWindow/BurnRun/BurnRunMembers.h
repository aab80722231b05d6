// The members of BaseLayoutWinCtlr for a Burn press: the options sheet, the link check, the
// size pass and space checks, volume balancing, the run, verify and label export.
// Read only inside that class's body (Core/BaseLayoutWinCtlr.h, which holds the includes and
// the state the concerns share), so it has no include guard and no includes of its own, and
// clang-format, which cannot see the class, leaves it as it stands.
// clang-format off

  public:
    // ==== Burn options sheet ====
    // hook: the first check of every Burn button; false when it refused (an alert sheet is
    // then attached and discInfo is none).
    virtual bool BSburnDisc(QObject* sender);
    // hook: fits the switches of the options sheet to the drive and the disc.
    virtual void BSToggleSmartSwitch(QObject* sender);
    // The data-disc windows' part of it: the smart switch on turns SAO off.
    void turnSAOOffWhenSmart();
    // The SAO switch on, and the burn with it: the switch set by the program sends no action.
    void turnSAOOn();
    // A Burn check's refusal: an alert sheet after a beep, none while a sheet is up.
    void showBurnAlert(const char* titleKey, const char* messageKey);
    // An image path's folder, which a reopened project's last run may have left gone.
    static bool ImageFolderExists(const QString& imagePath);
    void ShowImageFolderMissing(const QString& imagePath);
    void showBurnAlert(const QString& title, const QString& message);
    // The four option switches.
    void BStoggleSimulate(QObject* sender);
    void BStoggleBufferUnderrun(QObject* sender);
    void BStoggleUseSAO(QObject* sender);
    void BSToggleCDTextSwitch(QObject* sender);
    // The speed slider and the recommended switch; null from setupSpeedSlider.
    void BSupdateSpeed(QObject* sender);
    // hook: buttons of the options and wait-for-disc sheets.
    virtual void BSCancelSheet(QObject* sender);
    virtual void PSWaitOK(QObject* sender);
    virtual void PSWaitCancel(QObject* sender);
    // hook: the end of every sheet the base begins.
    virtual void sheetDidEndReturnCodeContextInfo(QDialog* sheet, int returnCode,
                                                  void* contextInfo);
    // Eject and Erase of the drive panel.
    void BSeject(QObject* sender);
    void BSerase(QObject* sender);
    // Begins the options sheet on the window, fitted to the drive and disc (the size pass
    // and the wait for a blank disc end here).
    void presentBurnOptionSheet();
    // The 1-second polls: a blank disc in the destination (its sheet is up), and the end of
    // the work before an image-file burn.
    void waitForDriveProgressFunction(platform::kit::Timer& timer);
    void waitForThreadTimerFunction(platform::kit::Timer& timer);

  private:
    void SetUpVerifySwitch();
    void ShowOptionValues();
    void FitSheetToDisc();
    void ApplyBurnDiscDefault();
    void ApplyBurnSessionDefault();
    // Ejects the destination's disc (or closes its tray, `load`) on a worker: the tray's
    // motion takes seconds on a real drive.
    void MoveTrayInBackground(bool load);
    // Without a disc record for the destination: waits while the drive list reads the drive
    // (asking it again first when what it found may have changed), or refuses the Burn with
    // what the drive told. False either way.
    bool BurnWithoutDiscRecord(QObject* sender, bool waited);
    // The record of the disc the wait for a blank disc ejected last: until the drive list has
    // re-read the drive it may stand for a disc inserted since.
    SharedDiscInfo ejectedDisc_;
    bool trayMoving_ = false;  // an eject or load of MoveTrayInBackground runs
    bool destinationUnmounted_ = false;  // the Burn goes on after its disc was unmounted
    bool destinationRead_ = false;       // the Burn goes on after the drive list read the disc
    // Work a tray worker hands back finds the window gone once this is false.
    struct Alive {
        std::shared_ptr<bool> flag = std::make_shared<bool>(true);
        ~Alive() { *flag = false; }
    } alive_;
    // The move of a kept temporary image and its poll; a move still running when the window
    // goes is cancelled.
    std::unique_ptr<ImageKeeping> imageKeeping_;
    QPointer<platform::kit::Timer> imageKeepingTimer_;

  public:
    // ==== Burn run: progress, cancel and result ====
    // hook: start buttons of the options sheet and the wait-for-thread timer.
    virtual void BSstartDiscBurn(QObject* sender);
    // hook: result 0 completed, 1 cancelled, 2 failed.
    virtual void burnCompleted(int result);
    // hook: the 1-second cancel poll.
    virtual void cancelBurnProgressFunction(platform::kit::Timer& timer);
    // hook: OK of the result sheet.
    virtual void ASalertOk(QObject* sender);
    // Refreshes the cache multiplier and resets what the progress sheet shows; always true.
    bool validateBurningOptions();
    // The 0.2-second poll of the engine's run-time record.
    void burnProgressFunction(platform::kit::Timer& timer);
    // Cancel of the progress sheet.
    void PSburnCancel(QObject* sender);
    // After a copy through a temporary image: offers to keep it.
    void promptSaveTempImage(const QString& path);
    void saveTempImagePanelDidEndReturnCodeContextInfo(int returnCode, const QString& chosen,
                                                       const QString& imagePath);
    // Moves the temporary image to `chosen` on a worker under the progress sheet, whose Cancel
    // stops it; the window is busy until it ends.
    void KeepTemporaryImage(const QString& imagePath, const QString& chosen);
    // The 0.2-second poll of that move.
    void imageKeepingProgressFunction(platform::kit::Timer& timer);
    // A move to `chosen` failed for `reason`: says so and offers to choose again.
    void OfferAnotherFolder(const QString& image, const QString& chosen, const QString& reason);
    // Cancel of the progress sheet while the image is moved.
    void CancelImageKeeping();
    void startBurnTimer();
    void stopBurnTimer();
    void startCancelBurnTimer();
    void stopCancelBurnTimer();
    // Also clear threadsFinished (the stop only when a timer ran).
    void startWaitForThreadTimer();
    void stopWaitForThreadTimer();
    // The burn of a data-bearing layout, for the subclasses' start: a handle with the window's
    // settings, the common start, then BP_Burn. A start button's tag 1 closes the disc.
    void startBurnOfLayout(QObject* sender);
    // Every start's answer to a BP_Burn that did not start: the alert with the code and sense,
    // drives ready, pop-up enabled, layouts editable, the handle deleted, the window idle.
    void burnStartFailed(int16_t code, const MMC_SenseData& failureSense);
    // The per-burn log in a temporary file, its header naming the destination, handed to the
    // run-time record of the job.
    void OpenBurnLog();
    // A run that ends without the result sheet (a copy's read pass into its temporary image)
    // is logged too: its clock started and its log opened for the handle's record, the header
    // naming `destination`.
    void beginRunLog(deviceRef destination);
    // Its end block with the elapsed time, `result` and the error's texts; the log joins the
    // burn log at once.
    void endRunLog(int result, const QString& errorTitle = QString(),
                   const QString& errorMessage = QString());
    // hook: starts the verify pass after a good burn to a recorder; false when none runs
    // (here: the verify concern fills it).
    virtual bool beginVerifyPass();

    // ==== Verify pass ====
    // Whether a finished run reads its data back: the verify switch on, result 0, one
    // recorder, no test write, and a layout with a data track (not audio, video or copy).
    bool verifyWanted(int result);
    // beginVerifyPass (above) runs the pass when verifyWanted(0): it puts the result sheet in
    // its verify state, starts the display timer and the worker, which ends and closes the
    // per-burn log. OK stays disabled until the worker is done.
    // Starts the verify worker on a detached thread; it reads the run-time record, the disc
    // and the source files, never the window.
    void verifyFileData();
    void startVerifyTimer();
    void stopVerifyTimer();
    // The 0.2-second display of the verify in the result sheet.
    void verifyProgressFunction(platform::kit::Timer& timer);
    // The verify Cancel button: the display stops and the worker stops at its next read.
    void verifyCancel(QObject* sender);
    // From beginVerifyPass until the worker reported its end to the main thread; the burn
    // handle and the per-burn log are the worker's meanwhile.
    bool verifyRunning() const { return verifyJob != nullptr; }
    struct VerifyJob;  // what the worker shares with the window
    std::shared_ptr<VerifyJob> verifyJob;
    QString verifyFailure;  // where the last verify failed
    // The end of the display: the bar full, "Verify Passed" or "Verify Failed", OK enabled.
    void ShowVerifyResult();

    // ==== Source link check and missing files ====
    // What a subclass's Burn does after the common checks: the recorder marked burning, the
    // pop-up disabled, the layouts locked against every edit, the wait-for-thread timer for an
    // image file, then the link check of the window's kind on a worker.
    void startBurnChecks();
    // The four checks, each the body of a worker.
    void fileLinkCheckThreadFunction();
    void audioDataLinkCheckThreadFunction();
    void audioFileLinkCheckThreadFunction();
    void videoFileLinkCheckThreadFunction();
    // Puts the process sheet into "Processing Data" when shown, then starts the size pass.
    void callDataProcessFunction();
    void callVideoProcessFunction();
    // The missing-files sheet's buttons and the Browse panel's end.
    void missingFilesCancel(QObject* sender);
    void missingFilesBrowse(QObject* sender);
    void missingFilesDelete(QObject* sender);
    void openMissingFilesPanelDidEndReturnCode(int returnCode, const QString& chosen);
    // The missing `node` takes the file `chosen`; the sheet goes on with the rows left.
    void RelinkMissingFile(FS_Node* node, const QString& chosen);
    // The missing-files table's rows, for the window's table data source.
    int missingFilesRowCount() const;
    QVariant missingFilesObjectValue(const QString& column, int row) const;
    void missingFilesSelectionDidChange();
    // The one clean-up of a refused or abandoned burn: drives ready, pop-up enabled, layouts
    // unlocked, the wait-for-thread timer stopped, an MP3 layout's nodes back on their files.
    void abandonBurn();
    // The part of it the options sheet's Cancel adds to its own steps: layouts unlocked, the
    // busy marks cleared, the wait-for-thread timer stopped.
    void releaseBurnLocks();
    // While locked the layouts refuse drops and every edit control is disabled; they stay
    // locked while a burn or a save on a worker holds them.
    void setLayoutsLockedForBurn(bool locked);
    void setLayoutsLockedForSave(bool locked);
    // The MP3 files being encoded: the layout takes no edit, its controls stay as they are.
    void setLayoutsLockedForEncoding(bool locked);
    bool layoutsLockedForBurn() const { return layoutsLocked_; }

    // ==== Size pass and space checks ====
    // hook: the size pass, on its own detached thread.
    virtual void dataProcessThreadFunction();
    // The audio pass, on the calling worker.
    void audioProcessFunction();
    // The video pass, on its own worker.
    void videoProcessThreadFunction();
    // The two buttons of the overburn question.
    void overburnOK(QObject* sender);
    void overburnCancel(QObject* sender);
    // The blocks a burn started now may write past the disc's free room: the overburn
    // allowance once the user agreed to overburn, else 0.
    uint32_t agreedOverburnBlocks();
    // hook: volume balancing of the audio pass, on its worker (ALVolumeBalance).
    virtual void balanceAudioVolume();
    // Set by a window whose start burns on the handle its data size pass made: the pass then
    // hands it to BPRef when it ends well or the engine refused the job, and sets the used
    // blocks of a DVD+RW or DVD-RAM on it; a refused space check deletes it.
    bool keepsSizedHandle = false;
    // BP_Burn runs on its worker (startEngineJob) and reads the handle until it returns: a
    // cancel's poll ends the burn, whose OK deletes the handle, only after that.
    bool engineStarting = false;
    // What the last size pass measured: image bytes, or blocks on a recorder.
    uint64_t sizedImageBytes = 0;
    uint32_t sizedBlocks = 0;
    // hook, on the size pass's worker: the tree the data pass sizes and burns instead of the
    // layout's `tree` (a spanned set's disc); null refuses the burn, the hook having handed
    // its refusal to the main thread. Here: `tree`.
    virtual FS_Tree* sizePassTree(FS_Tree* tree);
    // hook, on the size pass's worker: the engine's plan of `ref` for the measure, which a
    // Cancel or a quit stops partway (BP_Abort). Here: BP_PrepareBurn.
    virtual int16_t prepareMeasuredBurn(::BPRef ref, uint32_t* blocks, uint32_t* bytes);
    // A spanned set's disc that another follows: its run log ends with `result` and joins
    // the burn log now.
    void finishRunLogOfDisc(int result);

    // ==== Audio volume balancing ====
    // On the audio pass's worker: measures every track and writes the gains that bring each
    // to the tracks' mean level without clipping; a cancel (cancelConvert) between tracks
    // writes none. Progress goes to the process-progress sheet the pass has begun.
    void ALVolumeBalance();

    // ==== Label export ====
    // The label button of the result sheet: asks where to write the export, writes it and
    // starts the label program.
    void ASStartLabel(QObject* sender);
    // Replaces the file at `path` with the records of this window's layout; nothing for an
    // empty path.
    void outputLayoutToFile(const QString& path);

    // The 1-second wait for a blank disc in the destination (waitForDriveProgressFunction);
    // the copy windows use it too.
    void startWaitForDriveTimer();
    void stopWaitForDriveTimer();
    // The size pass asks whether to burn with the names the disc changes.
    bool namesAlertUp() const { return namesAlertUp_; }

  private:
    // Burn checks and run (LinkCheck.cpp, SizePass.cpp, BurnRun.cpp)
    void ApplyLayoutsLock();
    struct SizeJob;
    SizeJob SnapshotSizeJob();
    static ::BPRef CreateJobHandle(const SizeJob& job, bool audioPass,
                                   BP_RuntimeSharedData** shared);
    void ListLinkCheck(bool audio);
    void missingHandOver(std::vector<FS_Node*> missing, bool data, bool audio);
    void PresentMissingFilesSheet();
    void RefreshRelinkedNode(FS_Node* node);
    void ReloadLayoutViews();
    void ContinueAfterMissingFiles();
    // From a worker: abandons the burn on the main thread, after the alert when one is named.
    void RefuseBurn(const char* titleKey, const char* messageKey);
    void RunSizePass(SizeJob job, bool audioPass);
    // On the pass's worker: after a Cancel, deletes `ref` (0: none) and abandons the burn.
    bool MeasureCancelled(::BPRef ref);
    // Cancel and quit alike: the workers see the cancel flag, a plan under way is stopped.
    void StopMeasure();
    void GiveUpBurnChecks();
    // `imagePath`: the image file of an image destination, whose folder a refusal names.
    bool CheckedSpaceRefused(const SpaceFigures& figures, const std::string& imagePath);
    // Refuses the burn, naming the folder, when the image file's folder is not there.
    bool ImageFolderRefused(const std::string& imagePath);
    void BalanceVolume();
    void FinishSizePass(uint64_t imageBytes, uint32_t blocks);
    // The names the disc gives items other than their titles, told before the burn goes on:
    // Continue finishes the size pass, Cancel abandons the burn.
    void TellNamesChanged(const RenamedOnDiscText& renamed, uint64_t imageBytes, uint32_t blocks);
    bool namesAlertUp_ = false;  // TellNamesChanged's alert waits for its answer
    void KeepSizedHandle(::BPRef ref, BP_RuntimeSharedData* shared);
    bool AskOverburnQuestion();
    void BeginProcessSheet(const char* titleKey, int maximum, bool showCancel);
    void EndProcessSheet();
    void SetDestinationStatus(uint16_t status);
    void FillProgressSheet();
    void ShrinkWindowForProgress();
    void RestoreWindowSize();
    void CloseBurnLog(int result, const QString& errorTitle, const QString& errorMessage);
    void OpenBurnLogFor(deviceRef destination);
    // The log closed with its end block and handed to the burn log.
    void AppendRunLog(int result, const QString& errorTitle, const QString& errorMessage);
    void UpdateCacheBars(const BP_WriterRTInfo& writer);
    void UpdateElapsedTime();
    void UpdatePercentage(const BP_WriterRTInfo& writer);
    // The queued MP3 files take back their source paths, the autorun files go, and then
    // `then`; once a save that reads the layout on its worker has ended.
    void RestoreMp3Layout(const std::function<void()>& then = {});
