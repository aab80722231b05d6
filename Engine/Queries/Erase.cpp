#include "Base/EngineErrors.h"
#include "Engine/Burn/CurrentProfile.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"
#include "Engine/Queries/DiscActions.h"
#include "Engine/Queries/QueryHelpers.h"

int16_t GDT_Erase(deviceRef ref, uint8_t blankType, int /*unused*/, MMC_SenseData* sense) {
    if (DC_MacX_IsPureReader(ref))
        return engine_error::kNone;
    waitDeviceReady(ref, 30, true);
    MMC_Util_SetReadWriteSpeed(ref, kHighestSpeed, kHighestSpeed, nullptr);
    // A DVD+RW is never blanked: the windows erase it by writing through the burn engine.
    if (getCurrentProfile(ref) == media_profile::kDvdPlusRw)
        return engine_error::kNone;
    return MMC_Blank(ref, blankType, sense);
}
