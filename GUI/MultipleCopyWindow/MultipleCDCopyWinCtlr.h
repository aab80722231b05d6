#pragma once
// The window of a multiple copy: one source (a drive or an image file, the copy window's
// source side) copied in one burn job to every recorder ticked in its destination table, one
// writer each. The table lives in MultipleCDCopyWinCtlr.cpp, the project file in
// MultipleCopyProject.cpp, the Burn button's checks and the job's start in
// MultipleCopyStart.cpp, its progress, cancel and result in MultipleCopyProgress.cpp.

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

#include "GUI/CopyWindow/CDCopyWinCtlr.h"
#include "GUI/MultipleCopyWindow/MultipleCDEntry.h"
#include "Platform/Kit/Widgets/Striped/StripedRows.h"

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;

namespace platform::kit {
class NSMultipleCustomView;
}

namespace gui {

inline const QString kMultipleCopyWindowLayout = QStringLiteral("MultipleDiscCopyDoc");

class MultipleCDCopyWinCtlr : public CDCopyWinCtlr {
  public:
    MultipleCDCopyWinCtlr();
    ~MultipleCDCopyWinCtlr() override;

    // ==== Core ====
    void awakeFromNib() override;
    QString windowTitleForDocumentDisplayName(const QString& displayName) const;
    void updateNumberDrivesSelected();
    // The copy window's source and destination, and the recorders ticked in the table.
    void saveLayout(LayoutFileIO& layoutFile) override;
    unsigned projectKeys() const override;
    // A file that names ticked recorders ticks those present, and no other; an older file
    // leaves the ticks as they are.
    void loadLayout(LayoutFileIO& layoutFile) override;

    // ==== Source and destinations ====
    void toggleSource(QObject* sender);
    void deviceListDidChange() override;
    // A drive source may be read to the hard disk first, whatever recorders are ticked; the
    // switch starts off.
    void applyCopyToHDSwitchRule() override;
    int numberOfRowsInTableView(platform::kit::TableView& view) override;
    QVariant tableViewObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                   const QString& column, int row) override;
    void tableViewSetObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                  const QVariant& value, const QString& column,
                                                  int row) override;
    unsigned tableViewValidateDropProposedRowProposedDropOperation(
        platform::kit::TableView& view, const platform::kit::DraggingInfo& info, int row,
        platform::kit::DropOperation operation) override;
    bool tableViewAcceptDropRowDropOperation(platform::kit::TableView& view,
                                             const platform::kit::DraggingInfo& info, int row,
                                             platform::kit::DropOperation operation) override;
    // The destination table's cells before they show: the source's row disabled and off.
    void dressDestinationCell(platform::kit::Cell& cell, const QString& column, int row);
    void destinationSelectionDidChange();

    // ==== Job ====
    bool BSburnDisc(QObject* sender) override;
    void BSstartDiscBurn(QObject* sender) override;
    void setupCustomProgressView(int entries);
    void startMultipleBurnTimer();
    void stopMultipleBurnTimer();
    void multipleBurnTimerFunction(platform::kit::Timer& timer);
    void cancelAllProcess(QObject* sender);
    void cancelBurnProgressFunction(platform::kit::Timer& timer) override;
    void burnCompleted(int result) override;
    void ASalertOk(QObject* sender) override;
    void sheetDidEndReturnCodeContextInfo(QDialog* sheet, int returnCode,
                                          void* contextInfo) override;

    // ==== State ====
    std::vector<std::unique_ptr<MultipleCDEntry>> driveProgressListArray;
    QStringList driveListArray;
    std::map<QString, deviceRef> driveListDict;
    QPointer<platform::kit::Timer> refreshTimer;
    bool cancelBurning = false;
    QRect smallFrameSize;
    QRect progressFrameSize;

  protected:
    // The job starts from the temporary image at once, without another button.
    void copyToHDPassSucceeded() override;

  private:
    // Whether the drive at `index` has a row in the destination table: a writer, neither
    // image writer.
    static bool IsDestinationRow(const DeviceListManager& drives, int index);
    // The recorder the drive panel shows: the highlighted row's, never the source; without
    // one, the first recorder listed that is not the source (0 when there is none).
    deviceRef PanelRecorder(int highlighted) const;
    // Makes it `dstDriveRef` and highlights its row, so the panel tells of the row it shows.
    void HighlightPanelRecorder();
    void MarkTickedAndSource(uint16_t status);
    // The ticked recorders marked busy, their common speed settled, and the job started.
    void StartTickedJob();
    void ResetDrivesAfterFailedStart(const char* cause);
    // The engine's answer to the job's start, on the main thread.
    void MultipleBurnStarted(int16_t code);
    // One tick of an entry that is not cancelled.
    void FollowWriter(MultipleCDEntry& entry, const BP_WriterRTInfo& writer);
    void ShowJobFields(bool clampCache);
    // The result's burn-log lines: each failed recorder with its error, each recorder the
    // user cancelled alone (their texts for the result sheet).
    QStringList LogFailedRecorders();
    std::vector<uint32_t> CancelledWriters() const;
    QStringList LogCancelledRecorders(const std::vector<uint32_t>& writers);
    // The writers whose disc is not complete.
    std::vector<uint32_t> UnfinishedWriters() const;
    // "Device N: <message>" in the burn log for each recorder that wrote its disc.
    void LogUnreadableBlocks(const std::vector<uint32_t>& cancelled, const QString& message);
    void RemoveEntries();
    platform::kit::NSMultipleCustomView* Container();
    uint32_t lastCacheMB_ = UINT32_MAX;
    int lastWriters_ = -1;
    int lastCacheBar_ = -1;
    int64_t lastSeconds_ = -1;
    std::unique_ptr<platform::kit::TableDelegate> destinationDelegate_;
};

}  // namespace gui
