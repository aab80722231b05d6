#pragma once
// One recorder's row in the progress sheet of a multiple copy: its view (a striped row with
// status, speed, drive title, bar, percentage and Cancel) and the values the window's timer
// compares against. The entry holds no engine state: the window pushes texts into it.

#include <QPointer>
#include <QRect>
#include <QString>

#include "Platform/Kit/Widgets/Striped/StripedRows.h"

class QLabel;
class QProgressBar;
class QPushButton;


namespace gui {

class MultipleCDEntry {
  public:
    MultipleCDEntry();
    ~MultipleCDEntry();
    MultipleCDEntry(const MultipleCDEntry&) = delete;
    MultipleCDEntry& operator=(const MultipleCDEntry&) = delete;

    // The frame of a freshly made row.
    static QRect defaultFrameSize();
    platform::kit::NSMultipleCustomEntryView* customView() const { return multipleMainView; }
    void setNewOrigin(QPoint origin);

    int currentStatus() const { return lastStatus; }
    void setCurrentStatus(int status) { lastStatus = status; }
    QString statusString() const;
    // A null text changes nothing (here and below).
    void setStatusString(const QString& text);
    int currentSpeed() const { return currentBurningSpeed; }
    void setCurrentSpeed(int speed) { currentBurningSpeed = speed; }
    void setSpeedString(const QString& text);
    QString speedString() const;
    // A text equal to the one shown changes nothing either.
    void setDriveString(const QString& text);
    QString driveString() const;
    bool hasDriveString() const { return hasDriveString_; }
    void setProgressValue(double value);
    double progressValue() const;
    QString percentageString() const;
    void setProgressIndeterminate(bool indeterminate);
    bool isProgressIndeterminate() const;
    void setCancelEnable(bool enable);
    bool isCancelEnabled() const;
    bool isCancelled() const { return cancelled; }
    // The Cancel button's action.
    void cancelBurn();

    QPushButton* cancelButton() const { return multipleCancelButton; }

  private:
    void awakeFromNib();

    QPointer<platform::kit::NSMultipleCustomEntryView> multipleMainView;
    QLabel* multipleImageView = nullptr;
    QLabel* multipleStatusField = nullptr;
    QLabel* multipleSpeedField = nullptr;
    QLabel* multiplePercentageSymbolField = nullptr;
    QProgressBar* multipleProgressIndicator = nullptr;
    QLabel* multipleDriveField = nullptr;
    QPushButton* multipleCancelButton = nullptr;
    QLabel* multiplePercentageField = nullptr;
    bool cancelled = false;
    int lastStatus = -1;
    int currentBurningSpeed = 0;
    bool hasDriveString_ = false;
    double determinateValue_ = 0;
};

}  // namespace gui
