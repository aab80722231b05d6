// The source drive speed test of a drive-to-recorder copy: its two sheets, the measurement on
// its own thread, and the write speed it leaves for the copy.

#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include "GUI/CopyWindow/CDCopyWinCtlr.h"
#include "GUI/CopyWindow/SourceSpeedMeasure.h"
#include "GUI/CopyWindow/SourceSpeedRules.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace gui {
namespace {

using platform::kit::Sheet;
using platform::kit::Timer;

const QString kEvalSheet = QStringLiteral("SDSEvalWindow");
const QString kResultsSheet = QStringLiteral("SDSResultsPanel");
constexpr int kSpeedStep = 2;  // the slider counts in steps of 2x

// The action keeps a reference to the owner, so the controller must outlive the button that holds
// it.
platform::kit::Action SpeedTestAction(CDCopyWinCtlr& owner,
                                      void (CDCopyWinCtlr::*member)(QObject*)) {
    return [&owner, member](QObject* sender) { (owner.*member)(sender); };
}

// The number goes in by text replacement, not by formatting, so a string without "%d" simply stays
// as it is.
QString Formatted(const char* key, int value) {
    return GuiString(key).replace(QStringLiteral("%d"), QString::number(value));
}

}  // namespace

// True means that the test has taken over: the timer started here begins the burn later, once both
// flags are set. False means that no test runs and the caller carries on by itself.
bool CDCopyWinCtlr::beginSourceSpeedTest() {
    // A source without a description or a track has nothing to test: the copy goes on.
    const DeviceListManager* drives = updatedDeviceList();
    const SharedDiscInfo source = drives != nullptr ? drives->DDI_getDiscInfo(srcDriveRef) : nullptr;
    if (source == nullptr || source->trackCount == 0)
        return false;
    if (window()->isMiniaturized())
        window()->deminiaturize();
    if (auto* options = outlet<QDialog>(QStringLiteral("burnOptionSheet"))) {
        options->hide();
        Sheet::end(options, 1);
    }
    startSDSTimer();
    // The timer is already running, so a test that cannot start has to stop it, or it would go on
    // polling.
    if (!startCheckingSrcDriveSpeed()) {
        stopSDSTimer();
        return false;
    }
    return true;
}

void CDCopyWinCtlr::BuildSpeedTestSheets() {
    // Both sheets are built together, so finding the first one means that the second exists too.
    if (outlet<QDialog>(kEvalSheet) != nullptr)
        return;
    QDialog* eval = newSheet(window(), kEvalSheet, GuiString(GuiKey("Testing Source Speed")));
    auto* bar = platform::kit::named(new QProgressBar(eval), QStringLiteral("SDSProgress"),
                                     GuiString(GuiKey("Testing Source Speed")));
    bar->setRange(0, 100);
    eval->layout()->addWidget(bar);
    newField(eval, QStringLiteral("SDSKBPerSecField"), GuiString(GuiKey("Source Read Speed")))
        ->setText(QStringLiteral("0"));
    newButton(eval, QStringLiteral("SDSCancelButton"), GuiString(GuiKey("Cancel")),
              SpeedTestAction(*this, &CDCopyWinCtlr::SDSCancel));

    QDialog* results =
        newSheet(window(), kResultsSheet, GuiString(GuiKey("Source Speed Results")));
    auto* message =
        newField(results, QStringLiteral("SDSUpdateField"), GuiString(GuiKey("Source Speed Results")));
    message->setWordWrap(true);
    message->setMinimumWidth(360);
    newButton(results, QStringLiteral("SDSKeepSpeedButton"), QString(),
              SpeedTestAction(*this, &CDCopyWinCtlr::SDSKeepSpeed));
    newButton(results, QStringLiteral("SDSUpdateSpeedButton"), QString(),
              SpeedTestAction(*this, &CDCopyWinCtlr::SDSUpdateSpeed))
        ->setDefault(true);
}

void CDCopyWinCtlr::startSDSTimer() {
    // At most one timer runs; a second call keeps the present one.
    if (SDSTimer != nullptr)
        return;
    SDSTimer = Timer::scheduled(
        1.0, true, [this](Timer& timer) { SDSProgressFunction(timer); }, window());
}

void CDCopyWinCtlr::stopSDSTimer() {
    if (SDSTimer != nullptr)
        SDSTimer->invalidate();
    SDSTimer = nullptr;
}

// Polls once a second until readyToBurn and doneCheckingSpeed are both set, by FinishSpeedTest or
// by a button of the results sheet.
void CDCopyWinCtlr::SDSProgressFunction(Timer& /*timer*/) {
    if (!readyToBurn || !doneCheckingSpeed)
        return;
    // Stopped before the burn begins, so that a later tick cannot start a second one.
    stopSDSTimer();
    BSstartDiscBurn(nullptr);
}

bool CDCopyWinCtlr::startCheckingSrcDriveSpeed() {
    numberOfTracksToExtract = 0;
    totalSectorsToCheck = 0;
    const DeviceListManager* drives = updatedDeviceList();
    src_discInfo = drives != nullptr ? drives->DDI_getDiscInfo(srcDriveRef) : nullptr;
    if (src_discInfo == nullptr || src_discInfo->trackCount == 0)
        return false;
    // The goal is a quarter of the used blocks: 300,000 used blocks give 75,000. tracksToExtract
    // turns it, together with the track lengths, into the number of tracks to read.
    totalSectorsToCheck = src_discInfo->usedBlocks / 4;
    std::vector<uint32_t> lengths;
    for (uint16_t i = 0; i < src_discInfo->trackCount; ++i)
        lengths.push_back(src_discInfo->tracks[i].length);
    numberOfTracksToExtract = tracksToExtract(lengths, totalSectorsToCheck);

    // Has to come first: the bar, the field and the button are used below without a null test.
    BuildSpeedTestSheets();
    auto* sheet = outlet<QDialog>(kEvalSheet);
    outlet<QProgressBar>(QStringLiteral("SDSProgress"))->setValue(0);
    outlet<QLabel>(QStringLiteral("SDSKBPerSecField"))->setText(QStringLiteral("0"));
    cancelConvert = false;
    auto* cancel = outlet<QPushButton>(QStringLiteral("SDSCancelButton"));
    // Cancel cannot be pressed while the sheet is being opened; it is enabled again right after.
    cancel->setEnabled(false);
    Sheet::begin(sheet, window(), [this, sheet](int code) {
        sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
    });
    cancel->setEnabled(true);

    const bool dvd = src_discInfo->mediaType == kGdtMediaDvd;
    // The job is a copy of all the settings the thread needs, so the thread does not read members
    // that may change on the main thread.
    const SourceSpeedJob job{srcDriveRef, numberOfTracksToExtract,
                             speedTestBlockLimit(src_discInfo->usedBlocks, dvd), dvd};
    percent = 0;
    extractSpeed = 0;
    // Set before the thread starts, because ShowSpeedTestProgress drops reports while this is
    // false.
    speedTestRunning_ = true;
    // Each run gets a new flag. The thread shares ownership of its own one, so starting another
    // test cannot undo an earlier cancel.
    speedTestCancel_.flag = std::make_shared<std::atomic<bool>>(false);
    // The thread owns what it reads; it reaches the window only on the main thread, and not
    // at all once the window is gone.
    platform::kit::detachThread([this, job, cancel = speedTestCancel_.flag, alive = aliveToken_] {
        const SourceSpeedReading reading =
            measureSourceSpeed(job, *cancel, [this, alive](double shown, double rate) {
                platform::kit::performOnMainThread(
                    [this, alive, shown, rate] {
                        if (*alive)
                            ShowSpeedTestProgress(shown, rate);
                    },
                    false);
            });
        platform::kit::performOnMainThread(
            [this, alive, reading] {
                if (*alive)
                    FinishSpeedTest(reading.timedBlocks, reading.ticks, reading.cancelled);
            },
            false);
    });
    return true;
}

void CDCopyWinCtlr::ShowSpeedTestProgress(double shownPercent, double rateInX) {
    // Drops a report that arrives once the test has finished, which would otherwise overwrite the
    // values FinishSpeedTest has set.
    if (!speedTestRunning_)
        return;
    percent = shownPercent;
    // The bar is capped while percent keeps the reported value: 104.6 shows as 100.
    outlet<QProgressBar>(QStringLiteral("SDSProgress"))
        ->setValue(static_cast<int>(std::min(shownPercent, 100.0)));
    outlet<QLabel>(QStringLiteral("SDSKBPerSecField"))->setText(QString::asprintf("%f", rateInX));
}

void CDCopyWinCtlr::EndSpeedTestSheet(QDialog* sheet) {
    if (sheet == nullptr)
        return;
    sheet->hide();
    Sheet::end(sheet, 1);
}

// Closes the test sheet and picks one of four ends. A cancelled test, a source that is fast enough
// and a stored wish to adjust without asking set both flags at once, which lets the timer start
// the burn. In the fourth case the results sheet opens and its buttons set them.
void CDCopyWinCtlr::FinishSpeedTest(uint64_t blocks, uint64_t ticks, bool cancelled) {
    speedTestRunning_ = false;
    extractSpeed = measuredBlocksPerSecond(blocks, ticks);
    percent = 100;
    outlet<QProgressBar>(QStringLiteral("SDSProgress"))->setValue(100);
    if (window()->isMiniaturized())
        window()->deminiaturize();
    EndSpeedTestSheet(outlet<QDialog>(kEvalSheet));
    outlet<QLabel>(QStringLiteral("SDSKBPerSecField"))->setText(QStringLiteral("0"));
    // Cancelling ends the test, not the copy, which goes on at the speed already chosen.
    // cancelConvert is tested as well because the thread may have finished before it saw its own
    // flag.
    if (cancelled || cancelConvert) {
        readyToBurn = true;
        doneCheckingSpeed = true;
        return;
    }
    const bool dvd = src_discInfo != nullptr && src_discInfo->mediaType == kGdtMediaDvd;
    // The estimate uses the largest session when useSAO is set and the largest track otherwise;
    // without a description the size is 0.
    const uint32_t unit = src_discInfo == nullptr ? 0
                          : useSAO               ? src_discInfo->maxSessionBlocks
                                                 : src_discInfo->maxTrackBlocks;
    extractSpeedInX =
        estimateWriteSpeed({extractSpeed, cacheMultiplier, burningSpeed, unit, dvd, speedArray});
    // The source keeps up, so the chosen speed stays: an estimate of 24 against a chosen 16 leaves
    // 16.
    if (extractSpeedInX >= burningSpeed) {
        readyToBurn = true;
        doneCheckingSpeed = true;
        return;
    }
    if (platform::kit::UserDefaults::standard().integerForKey(PYQTestSrcPromptKey) == 1) {
        // May leave the speed unchanged, for instance when nothing was measured; the burn starts
        // all the same.
        setupRecommendedSpeed();
        readyToBurn = true;
        doneCheckingSpeed = true;
        return;
    }
    promptUserForNewSpeed();
}

int CDCopyWinCtlr::getRecommendedSpeed() const {
    return recommendedSpeed(extractSpeed, extractSpeedInX, speedArray);
}

void CDCopyWinCtlr::promptUserForNewSpeed() {
    BuildSpeedTestSheets();
    // Kept in a member because SDSUpdateSpeed applies it later, when the button showing this
    // number is pressed.
    newSpeed = getRecommendedSpeed();
    outlet<QLabel>(QStringLiteral("SDSUpdateField"))
        ->setText(Formatted(GuiKey("Update Source Speed to x speed"), newSpeed));
    auto* update = outlet<QPushButton>(QStringLiteral("SDSUpdateSpeedButton"));
    auto* keep = outlet<QPushButton>(QStringLiteral("SDSKeepSpeedButton"));
    update->setText(Formatted(GuiKey("Update Source Speed"), newSpeed));
    keep->setText(Formatted(GuiKey("Keep Source Speed"), static_cast<int>(burningSpeed)));
    // Both buttons stay disabled until the sheet has been opened.
    update->setEnabled(false);
    keep->setEnabled(false);
    auto* sheet = outlet<QDialog>(kResultsSheet);
    Sheet::begin(sheet, window(), [this, sheet](int code) {
        sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
    });
    update->setEnabled(true);
    keep->setEnabled(true);
}

// Applies the recommendation without asking. burningSpeed stays as it was when nothing was
// measured, the recorder is on USB, the recommendation is 0 or there is no slider.
void CDCopyWinCtlr::setupRecommendedSpeed() {
    if (extractSpeed == 0)
        return;
    const DeviceListManager* drives = updatedDeviceList();
    if (drives != nullptr &&
        drives->driveInterface(drives->getIndexOfDeviceByRef(dstDriveRef)) == QStringLiteral("usb"))
        return;
    const int speed = getRecommendedSpeed();
    if (speed == 0)
        return;
    auto* slider = outlet<QSlider>(QStringLiteral("BSspeedSlider"));
    if (slider == nullptr)
        return;
    // Whole-number division rounds odd speeds down: 9 gives position 4, which stands for 8x.
    slider->setValue(speed / kSpeedStep);
    currentRecommendedSpeed = speed;
    moveCurrentSpeedTextMapping(outlet<QLabel>(QStringLiteral("BScurSpeedField")), slider);
    // Read back from the slider, so the burn uses the speed the slider can really show. Position 0
    // stands for 1x, as 0 would be no speed at all.
    burningSpeed = slider->value() == 0 ? 1 : static_cast<uint32_t>(slider->value() * kSpeedStep);
}

// Only raises the flags, one for FinishSpeedTest and one for the thread. The sheet stays open
// until the thread reports back and FinishSpeedTest closes it.
void CDCopyWinCtlr::SDSCancel(QObject* /*sender*/) {
    cancelConvert = true;
    if (speedTestCancel_.flag != nullptr)
        *speedTestCancel_.flag = true;
}

void CDCopyWinCtlr::SDSUpdateSpeed(QObject* /*sender*/) {
    // newSpeed is the value promptUserForNewSpeed put on the button; it has to be in place before
    // the timer sees both flags and starts the burn.
    burningSpeed = static_cast<uint32_t>(newSpeed);
    EndSpeedTestSheet(outlet<QDialog>(kResultsSheet));
    readyToBurn = true;
    doneCheckingSpeed = true;
}

// Leaves burningSpeed untouched and only releases the waiting burn.
void CDCopyWinCtlr::SDSKeepSpeed(QObject* /*sender*/) {
    EndSpeedTestSheet(outlet<QDialog>(kResultsSheet));
    readyToBurn = true;
    doneCheckingSpeed = true;
}

}  // namespace gui
