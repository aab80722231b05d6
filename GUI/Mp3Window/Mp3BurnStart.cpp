// The start of an MP3 CD burn: a Joliet data disc from the layout, to a recorder or into the
// image file.

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/ThreadCreation.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/Mp3Window/Mp3WinCtlr.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"

namespace gui {
namespace {

// Mp3WinCtlr keeps the same 512 in formatType. The burn takes this constant and does not read that
// field, so a change to one needs the other.
constexpr DataDiscFormat kJoliet = 512;

}  // namespace

void Mp3WinCtlr::BSstartDiscBurn(QObject* sender) {
    const bool recorder = isRecorderDestination(dstDriveRef);
    // Tag 1 on the pressed button gives method 1 and another tag gives 2. With a null sender or
    // the image file as destination, closeDiscMethod keeps its earlier value.
    if (sender != nullptr && recorder)
        closeDiscMethod = platform::kit::tag(sender) == 1 ? 1 : 2;
    validateBurningOptions();
    const BurnType type = (recorder ? 0x200u : 0x100u) | static_cast<uint32_t>(kLayoutData);
    // The setters below write to BPRef, so the handle has to be made first; if that fails, no burn
    // starts.
    if (!createBurnHandle(*this, type))
        return;
    const platform::kit::UserDefaults& defaults = platform::kit::UserDefaults::standard();
    BP_SetVerifyType(BPRef, defaults.integerForKey(PYQVerifyDataTypeKey) != 0 ? 2 : 1);
    const deviceRef destination = recorder ? dstDriveRef : kImageFileDeviceRef;
    setCDDestination(*this, destination);
    BP_SetDataTree(BPRef, DLgetDataTreeRef());
    BP_SetWriteSpeed(BPRef, destination, static_cast<uint16_t>(burningSpeed & 0xFFFF));
    BP_SetDataDiscFormat(BPRef, kJoliet);
    BP_SetExpectCacheSize(BPRef, cacheMultiplier * burningSpeed);
    BP_SetThreadCreatorCallback(BPRef, TC_ThreadCreateCB);
    BP_SetISO9660_XA(BPRef, false);
    BP_SetISO9660_AppendAppleExt(BPRef, useAppleExt);
    BP_SetSAO(BPRef, useSAO);
    applyUnderrunProtection(*this, destination);
    // Comes last, once the handle carries its settings.
    burnOnHandle(*this);
}

}  // namespace gui
