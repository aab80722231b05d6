#pragma once
// Steps the project windows share around their Burn press: the chosen writer, the speed and
// start buttons fitted to the disc (a CD's by its kind), and the start on a new handle.

#include "Engine/Burn/BurnTypes.h"
#include "Engine/Device/DeviceTypes.h"

class QObject;

namespace gui {

class BaseLayoutWinCtlr;

// The writer the destination pop-up's choice stands for (dstDriveRef without a choice).
deviceRef destinationWriter(BaseLayoutWinCtlr& window);
// The destination's index in the drive list (0 when it is not listed).
int destinationIndex(const BaseLayoutWinCtlr& window);
// The drive's speed mask for the disc in it (when there is one), the slider, and the
// recommended switch ticked.
void fitSpeedToDisc(BaseLayoutWinCtlr& window);
// The CD's speeds (rewritable or write-once), the slider, the recommended switch, and the
// start buttons' keys: Return burns the disc, Command-S a session.
void prepareCDSpeedAndButtons(BaseLayoutWinCtlr& window);

// The options sheet's CD-Text switch shown and enabled, for a window whose disc carries
// audio tracks.
void showCDTextSwitch(BaseLayoutWinCtlr& window);
// With the smart switch on a CD burns session at once: the SAO switch ticked and useSAO on.
void takeSmartSAO(BaseLayoutWinCtlr& window);

// A start button's tag 1 closes the disc, another leaves it open. The image writer's start
// comes from the timer with the window as sender: it keeps the method chosen before.
void takeCloseDiscMethod(BaseLayoutWinCtlr& window, QObject* sender);
// A new handle of `type` as the window's BPRef; false, with the burn abandoned, when none can
// be made.
bool createBurnHandle(BaseLayoutWinCtlr& window, BurnType type);
// The handle's writer and how it writes: the image file gets its path and never simulates, a
// recorder closes the disc when the chosen method says so.
void setCDDestination(BaseLayoutWinCtlr& window, deviceRef writer);
// Buffer-underrun protection on a burn handle as the options sheet left it; a writer without
// it is not probed for it (burn-proof type 0).
void applyUnderrunProtection(::BPRef ref, bool on, bool writerHasIt);
// The same for the window's handle and `writer`: every window's burn takes its protection
// here. A recorder has it as the drive list says; an image writer is never probed.
void applyUnderrunProtection(BaseLayoutWinCtlr& window, deviceRef writer);
// The common start on the window's handle, then the engine; a start that fails is reported.
void burnOnHandle(BaseLayoutWinCtlr& window);

}  // namespace gui
