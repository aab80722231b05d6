#pragma once
// Steps the windows that burn a CD of audio tracks share around their Burn press: the chosen
// writer, the speed and start buttons fitted to the disc.

#include "Engine/Device/DeviceTypes.h"

namespace gui {

class BaseLayoutWinCtlr;

// The writer the destination pop-up's choice stands for (dstDriveRef without a choice).
deviceRef destinationWriter(BaseLayoutWinCtlr& window);
// The destination's index in the drive list (0 when it is not listed).
int destinationIndex(const BaseLayoutWinCtlr& window);
// The CD's speeds (rewritable or write-once), the slider, the recommended switch, and the
// start buttons' keys: Return burns the disc, Command-S a session.
void prepareCDSpeedAndButtons(BaseLayoutWinCtlr& window);

}  // namespace gui
