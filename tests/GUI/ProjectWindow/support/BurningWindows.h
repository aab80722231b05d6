#pragma once
// Reference windows that burn: their Burn runs the base's checks, their start makes the burn
// handle with the window's settings (or answers BP_Burn's failure with a code the test sets),
// and the sheets they end are counted.

#include <QDialog>
#include <QLabel>

#include <atomic>
#include <thread>

#include "Platform/Kit/Core/Threads/MainThread.h"

#include "tests/GUI/ProjectWindow/support/ReferenceWindows.h"

namespace projectwindowtest {

template <class Reference>
class Burning : public Reference {
  public:
    void BSstartDiscBurn(QObject* sender) override {
        ++starts;
        if (failStartWith == 0) {
            this->startBurnOfLayout(sender);
            // What the sheet shows as the start returns, before the event loop runs again.
            pollingAtStart = this->burnTimer != nullptr;
            modeAtStart =
                this->template outlet<QLabel>(QStringLiteral("PSburnModeField"))->text();
            if (cancelAtStart)
                this->PSburnCancel(nullptr);
            return;
        }
        gui::BaseLayoutWinCtlr::BSstartDiscBurn(sender);
        this->burnStartFailed(failStartWith, MMC_SenseData{});
    }
    void sheetDidEndReturnCodeContextInfo(QDialog* sheet, int code, void* context) override {
        endedSheets << sheet->objectName();
        Reference::sheetDidEndReturnCodeContextInfo(sheet, code, context);
    }
    // Holds a data pass before its measure while `holdMeasure` is set.
    FS_Tree* sizePassTree(FS_Tree* tree) override {
        measureHeld = true;
        while (holdMeasure.load())
            std::this_thread::yield();
        return Reference::sizePassTree(tree);
    }
    void balanceAudioVolume() override {
        balancedOnMain = platform::kit::isMainThread();
        ++balancings;
    }

    int16_t failStartWith = 0;
    bool cancelAtStart = false;  // Cancel pressed as the start returns
    int starts = 0;
    bool pollingAtStart = false;
    QString modeAtStart;
    std::atomic<bool> holdMeasure{false};
    std::atomic<bool> measureHeld{false};
    std::atomic<int> balancings{0};
    std::atomic<bool> balancedOnMain{false};
    QStringList endedSheets;
};

using BurningDataWindow = Burning<ReferenceDataWinCtlr>;
using BurningAudioWindow = Burning<ReferenceAudioWinCtlr>;
using BurningMp3Window = Burning<ReferenceMp3WinCtlr>;
using BurningVideoWindow = Burning<ReferenceVCDWinCtlr>;
using BurningCopyWindow = Burning<ReferenceCDCopyWinCtlr>;

}  // namespace projectwindowtest
