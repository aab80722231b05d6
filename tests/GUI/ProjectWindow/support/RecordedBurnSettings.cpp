/*
 * Copies the settings of a live burn job out of the engine's handle into a plain record, which a
 * test can still check when the job is gone.
 */
#include "tests/GUI/ProjectWindow/support/RecordedBurnSettings.h"

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/RuntimeSharedData.h"

namespace projectwindowtest {

std::optional<RecordedBurnSettings> recordBurnSettings(BPRef handle) {
    myBP_Pack* pack = getValidBP_Pack(handle);
    if (pack == nullptr)
        return std::nullopt;
    RecordedBurnSettings settings;
    settings.burnType = pack->burnType;
    // Without a drive list the count is not trusted: no destination is recorded and the speed
    // stays 0.
    for (uint16_t i = 0; i < pack->dstCount && pack->dstDriveList != nullptr; ++i)
        settings.destinations.push_back(pack->dstDriveList[i]);
    settings.imagePath = QString::fromStdString(pack->dstImagePath);
    settings.imageKind = pack->dstImageKind;
    if (!settings.destinations.empty())
        if (const BP_WriterRTInfo* writer =
                getWriterSharedData(&pack->shared, settings.destinations.front()))
            settings.speed = writer->actualBurnSpeed.load();
    settings.sao = pack->bSAO;
    settings.simulate = pack->bSimulate;
    settings.closeDisc = pack->bCloseDisc;
    settings.burnProof = pack->bBurnProof;
    settings.encodeCDText = pack->bEncodeCDText;
    settings.dataDiscFormat = pack->dataDiscFormat;
    settings.verifyType = pack->shared.verifyType;
    settings.iso9660XA = pack->bISO9660XA;
    settings.appendAppleExt = pack->bAppendAppleExt;
    // Presence alone is noted, so the record holds no pointer into the job.
    settings.hasDataTree = pack->dataTree != nullptr;
    settings.hasTrackList = pack->trackList != nullptr;
    return settings;
}

}  // namespace projectwindowtest
