#pragma once
// The disc information window: what is in one recorder (disc kind and status, sizes,
// sessions, a table of the tracks), its CD-Text in a sheet, and erase, eject or close-tray,
// and saving the selected track to a file (track extraction). One instance,
// g_discInfoController, made by the first use of its menu item.

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

#include <QPointer>

#include "Engine/Burn/BurnTypes.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/Services/ElapsedTime.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"

namespace gui {

struct TrackExtractionJob;

class DiscInfoController final : public platform::kit::WindowController,
                                 public platform::kit::TableDataSource {
  public:
    DiscInfoController();
    ~DiscInfoController() override;

    void awakeFromNib() override;

    void deviceListDidChange();
    void changedSrcDrive();
    // Shows the recorder `ref`; nothing for one the drive list does not have.
    void showRecorder(uint32_t ref);
    // Reads the shown drive's disc again, as a person pressing Refresh expects.
    void refreshDriveList();
    void discInDeviceDidChange() { setupDiscInfoFields(); }
    void deviceStatusDidChange();
    void setupDiscInfoFields();
    void toggleDetailMode();
    void eraseDisc();
    void ejectDisc();
    void closeDiscInfo();
    void displayCDText();
    void closeCDTextDisplay();

    int numberOfRowsInTableView(platform::kit::TableView& view) override;
    QVariant tableViewObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                   const QString& column, int row) override;
    void tableViewSelectionDidChange();

    // Track extraction.
    void extractTrack();
    void savePanelDidEnd(int returnCode, const QString& path);
    void raiseProgressWindow();
    void startExtractTimer();
    void stopExtractTimer();
    void extractProgressFunction();
    void extractCancel();
    // From the start of an extraction until its worker handed back its last step.
    bool extractionRunning() const { return extracting_; }

    uint32_t deviceRef() const { return deviceRef_; }
    int selectedTrack() const { return selectedTrack_; }

  private:
    void ShowNotAvailable();
    void FillDiscFacts(const GDT_DiscInfo& info);
    void SetField(const char* outlet, const QString& text);
    // Enabled only with a track of the shown disc selected and the drive ready.
    void UpdateExtractButton();
    void SetCommandsEnabled(bool extract, bool erase, bool eject);
    const GDT_OneTrack* SelectedEntry(const GDT_DiscInfo& info) const;
    void StartExtraction(const GDT_OneTrack& entry);
    void ShowSheetAlert(const char* titleKey, const char* messageKey);
    // The worker's steps handed to the main thread.
    friend struct TrackExtractionJob;
    // The status of `drive`, the one the extraction reads.
    void ExtractionStatus(uint32_t drive, uint16_t status);
    void ExtractionProgress(uint32_t done, uint32_t total);
    void ExtractionProcessing(uint32_t done, uint32_t total);
    void ExtractionCloseSheet();
    // `failure`: why the file could not be written (an errno), 0 when it could.
    void ExtractionFinished(bool audio, bool invalidIso, int failure, bool cancelled,
                            uint32_t total);

    SharedDiscInfo discInfo_;
    uint32_t deviceRef_ = 0;
    bool detailedModeOn_ = false;
    uint32_t blockSize_ = 2048;
    AudioCDText* cdTextArray_ = nullptr;
    uint16_t numCDTextEntries_ = 0;
    int selectedTrack_ = -1;
    bool selectedTrackIsAudio_ = false;
    std::shared_ptr<std::atomic<bool>> cancelExtract_ = std::make_shared<std::atomic<bool>>(false);
    QString fileNamePath_;
    std::unique_ptr<platform::kit::SavePanel> savePanel_;
    QPointer<platform::kit::Timer> extractTimer_;
    ElapsedTime extractTotalTime_;
    double extractSeconds_ = 0;
    QString extractTime_;
    bool extracting_ = false;
    std::shared_ptr<DiscInfoController*> self_;
};

// The disc information window, from its first use until quitting.
extern std::unique_ptr<DiscInfoController> g_discInfoController;
// Makes the window when it does not exist yet, refreshes it and shows it; on `recorder` (the
// recorder of the window it was asked from) when that is a drive of the list.
void showDiscInfoPanel(uint32_t recorder = 0);

}  // namespace gui
