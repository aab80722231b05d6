// The members of BaseLayoutWinCtlr for the audio file conversion.
// Read only inside that class's body (Core/BaseLayoutWinCtlr.h, which holds the includes and
// the state the concerns share), so it has no include guard and no includes of its own, and
// clang-format, which cannot see the class, leaves it as it stands.
// clang-format off

  public:
    // ==== Audio file conversion ====
    // Convert button: one selected track through a save panel, several into a folder.
    void convert(QObject* sender);
    void convertOneFileSaveMenu();
    // End of the save panel; `source` is the track's file.
    void savePanelDidEndReturnCodeContextInfo(int returnCode, const QString& source);
    void convertMultipleFilesOpenMenu();
    void openMultipleConvertDidEndReturnCodeContextInfo(int returnCode);
    // The two panels' type pop-ups: item 0 "aif", 1 "wav", 2 "mp3".
    void saveAsFileType(QObject* sender);
    void saveFilesAsType(QObject* sender);
    // The AIFF/WAV worker: source path -> destination path; `alive` is false once the
    // window is gone.
    void convertThread(const std::map<std::string, std::string>& files,
                       const std::shared_ptr<bool>& alive);

  private:
    void StartConversion(const std::map<QString, QString>& conversionMap, const QString& type);
    void FinishConversion(int result);  // an AudioBMP_Mgr::Result
    void ShowConversionResult();
    void DeselectAudioRows();
