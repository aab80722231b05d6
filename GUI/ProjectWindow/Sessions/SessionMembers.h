// The members of BaseLayoutWinCtlr for the previous-session import and the window's tables.
// Read only inside that class's body (Core/BaseLayoutWinCtlr.h, which holds the includes and
// the state the concerns share), so it has no include guard and no includes of its own, and
// clang-format, which cannot see the class, leaves it as it stands.
// clang-format off

  public:
    // ==== Previous-session import and the window's tables ====
    // hook: the options tab view.
    virtual void tabViewDidSelectTabViewItem(const QString& identifier);
    // hook: the tables whose data source is the window (session table, missing files).
    int numberOfRowsInTableView(platform::kit::TableView& view) override;
    QVariant tableViewObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                   const QString& column, int row) override;
    void tableViewSetObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                  const QVariant& value, const QString& column,
                                                  int row) override;
    // hook: NSTableViewSelectionDidChangeNotification of the missing-files table.
    virtual void tableViewSelectionDidChange(const platform::kit::Notification& notification);
    bool tableViewWriteRowsToPasteboard(platform::kit::TableView& view, const QList<int>& rows,
                                        platform::kit::Pasteboard& pasteboard) override;
    // Lists the importable sessions of the destination disc on a worker when the options
    // drawer shows the session tab; the table fills when the drive answered.
    virtual void updateISO9660SessionInfo();
    // Buttons of the session tab.
    void ISO9660_ImportSession(QObject* sender);
    void ISO9660_RemoveImport(QObject* sender);
    void ISO9660_ToggleImportDestination(QObject* sender);
    // End of the question asked after files were dropped: OK (1) imports the first session.
    void didDropFileEndSheetReturnCodeContextInfo(QDialog* sheet, int returnCode,
                                                  void* contextInfo);
    // Whether the data tree holds any item imported from a previous session.
    bool layoutHoldsImportedData();
    // True while a session listing or read runs on a worker.
    bool sessionWorkRunning() const;
    struct SessionWork;  // main-thread bookkeeping of the session workers
    std::shared_ptr<SessionWork> sessionWork;
    // The five CD-Text texts of the selected track in the CD-Text sheet's track fields.
    void ShowTrackCDText();
