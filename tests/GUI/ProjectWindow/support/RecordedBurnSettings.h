#pragma once
// What a window handed the burn engine, read back from the live burn handle: the test's
// record of a started job.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "Engine/Burn/BurnTypes.h"
#include "Engine/Device/DeviceTypes.h"

namespace projectwindowtest {

struct RecordedBurnSettings {
    BurnType burnType = 0;
    std::vector<deviceRef> destinations;  // the drive list, or the one destination
    QString imagePath;                    // an image-file destination's path
    uint32_t imageKind = 0;
    uint16_t speed = 0;  // of the first destination, in x
    bool sao = false;
    bool simulate = false;
    bool closeDisc = false;
    bool burnProof = false;
    bool encodeCDText = false;
    uint16_t dataDiscFormat = 0;
    uint32_t verifyType = 0;
    bool iso9660XA = false;
    bool appendAppleExt = false;
    bool hasDataTree = false;
    bool hasTrackList = false;
};

// The settings of `handle`; nothing for a handle the engine does not know.
std::optional<RecordedBurnSettings> recordBurnSettings(BPRef handle);

}  // namespace projectwindowtest
