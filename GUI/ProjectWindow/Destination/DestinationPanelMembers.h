// The members of BaseLayoutWinCtlr for the destination drive panel and its write speeds.
// Read only inside that class's body (Core/BaseLayoutWinCtlr.h, which holds the includes and
// the state the concerns share), so it has no include guard and no includes of its own, and
// clang-format, which cannot see the class, leaves it as it stands.
// clang-format off

  public:
    // ==== Destination drive panel and write speed ====
    // hook: rebuilds the destination pop-up and dstDriveRef (PYQ_DeviceListUpdated).
    virtual void deviceListDidChange();
    // hook: refreshes the panel (PYQ_DriveInfoUpdated, PYQ_DeviceStatusChangedNotification).
    virtual void deviceStatusDidChange();
    // hook: takes dstDriveRef from the pop-up and refreshes the panel; sender may be null.
    virtual void LayoutUpdateDrive(QObject* sender);
    // Fills the panel for the destination, whose DriveStatus is `status`.
    void updateDriveStatusField(int status);
    // Change Image: the save panel of the image writer's file.
    void LayoutChangeImage(QObject* sender);
    void getDstImageFile();
    // The end of that panel for `writer` (the image writer it was opened for). The file is
    // not touched here: a burn replaces it, a cancelled one leaves it whole.
    void saveCDImagePanelDidEndReturnCodeContextInfo(int returnCode, deviceRef writer);
    bool isSupportedSpeed(int speed) const;
    // Builds speedArray from deviceSpeed and the medium's speeds and lays out the slider;
    // asks the drive (GDT_GetMediaSpeed). `index` is not used.
    void setupSpeedSlider(int index);
    // Snaps the slider to the nearest supported speed (the lower one on a tie) and puts the
    // current-speed label over its knob.
    void moveCurrentSpeedTextMapping(QLabel* label, QSlider* slider);
    // The drive's write-speed mask for `disc` (entry `index` of the drive list).
    uint32_t speedMaskForDisc(const GDT_DiscInfo& disc, int index) const;
    // A recorder, not an image writer or none.
    static bool isRecorderDestination(deviceRef ref);

  private:
    // The speed of slider position `position`: the supported speed standing there, else
    // 1x at 0, the position on DVD-RAM, twice it otherwise.
    int SpeedAtPosition(int position) const;
    int PositionOfSpeed(int speed) const;
    int SnappedPosition(int position) const;
    void SetDefaultImagePaths();
    QString ImageBaseName();
    // The panel for the destination; then, in a data window showing its options, the disc
    // information (when `takeDiscInfo`) and the session table.
    void RefreshPanel(bool takeDiscInfo);
    void FillImageWriterPanel();
    void FillRecorderPanel(int status);
    QString DiscLine();
    std::unique_ptr<platform::kit::SavePanel> imageSavePanel_;
