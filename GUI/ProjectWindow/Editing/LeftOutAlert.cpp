// The one alert of an adding: what its files, folders, conversions and the track limit left
// out is gathered from the notifications that tell of it, and named together once the adding
// and its conversions are over.

#include <algorithm>
#include <utility>

#include "GUI/LayoutFill/LayoutFiller.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {

using platform::kit::Notification;

namespace {

// How often a gathered alert looks again whether the adding is over.
constexpr double kLeftOutAlertPollSeconds = 0.1;

bool OnlyTrackLimit(const LeftOutFiles& files) {
    return std::all_of(files.begin(), files.end(), [](const LeftOutFile& file) {
        return file.reason == LeftOutReason::kTrackLimit;
    });
}

}  // namespace

void BaseLayoutWinCtlr::GatherLeftOut(const Notification& notification, bool trackLimit) {
    const LeftOutFiles files = leftOutOfUserInfo(notification.userInfo);
    gatheredLeftOut.files.insert(gatheredLeftOut.files.end(), files.begin(), files.end());
    gatheredLeftOut.total += leftOutTotalOfUserInfo(notification.userInfo);
    gatheredLeftOut.trackLimit = gatheredLeftOut.trackLimit || trackLimit;
    ShowGatheredLeftOutWhenIdle();
}

// Looked at from the next turn on: whatever else the same step tells is gathered first.
void BaseLayoutWinCtlr::ShowGatheredLeftOutWhenIdle() {
    if (leftOutAlertWait != nullptr)
        return;
    leftOutAlertWait = platform::kit::Timer::scheduled(
        kLeftOutAlertPollSeconds, true,
        [this](platform::kit::Timer& timer) {
            if (aacConversionUnderWay || layoutfill::LayoutFiller::isFilling(window()))
                return;
            timer.invalidate();
            leftOutAlertWait = nullptr;
            ShowGatheredLeftOut();
        },
        window());
}

void BaseLayoutWinCtlr::ShowGatheredLeftOut() {
    const GatheredLeftOut gathered = std::exchange(gatheredLeftOut, {});
    if (gathered.files.empty() && !gathered.trackLimit)
        return;
    const bool limit = gathered.trackLimit && OnlyTrackLimit(gathered.files);
    const QString message =
        GuiString(limit ? GuiKey("Too Many Tracks") : GuiKey("Audio Tracks Will NOT Be Added"));
    if (platform::kit::Alert::beginSheet(
            window(), platform::kit::AlertStyle::Warning,
            GuiString(limit ? GuiKey("Too Many Tracks Title") : GuiKey("Invalid Audio Track(s)")),
            withLeftOutLines(message, gathered.files, gathered.total), {}, {},
            allLeftOutLines(gathered.files)))
        platform::kit::beep();
}

}  // namespace gui
