// The start of a Video CD or Super Video CD burn: a new handle with the window's settings,
// the common start, then the engine.

#include <QCheckBox>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/ThreadCreation.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"
#include "GUI/VideoWindow/VCDWinCtlr.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"

namespace gui {

void MovieDiscWinCtlr::BSstartDiscBurn(QObject* sender) {
    if (applyBurnSettings(sender))
        burnOnHandle(*this);
}

bool MovieDiscWinCtlr::applyBurnSettings(QObject* sender) {
    // The image writer's start comes from the timer with the window as sender: it keeps the
    // method chosen before.
    if (sender != nullptr && dstDriveRef != kImageFileDeviceRef)
        closeDiscMethod = platform::kit::tag(sender) == 1 ? 1 : 2;
    if (!validateBurningOptions())
        return false;
    const deviceRef destination = SelectedDestination();
    const bool image = destination == kImageFileDeviceRef;
    if (!createBurnHandle(*this, movieDiscBurnType(kind_.layoutType, !image)))
        return false;
    FS_List* list = VLgetVideoListRef();
    const auto* title = outlet<platform::kit::TextField>(QStringLiteral("videoTitleField"));
    SetListTitle(list, title != nullptr ? title->stringValue().toUtf8().constData() : "");
    BP_SetVideoList(BPRef, list);
    setCDDestination(*this, destination);
    BP_SetWriteSpeed(BPRef, destination, static_cast<uint16_t>(burningSpeed & 0xFFFF));
    BP_SetExpectCacheSize(BPRef, cacheMultiplier * burningSpeed);
    BP_SetThreadCreatorCallback(BPRef, TC_ThreadCreateCB);
    BP_SetSAO(BPRef, useSAO);
    applyUnderrunProtection(*this, destination);
    const auto* menus = outlet<QCheckBox>(QStringLiteral("vcdMenuEnableSwitch"));
    BP_SetCreateMenu4VCD(BPRef, menus != nullptr && menus->checkState() != Qt::Unchecked);
    return true;
}

}  // namespace gui
