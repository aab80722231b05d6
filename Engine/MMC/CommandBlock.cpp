/*
 * Sends one command block to a drive in two steps: first the preparation picked by the caller,
 * then the command through the device layer, whose engine code becomes the result. What the
 * preparation returns is dropped.
 */
#include "Engine/MMC/CommandBlock.h"

#include "Engine/Device/DeviceCommands.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"

namespace engine::mmc {

namespace {
constexpr uint32_t kReadyWaitSeconds = 20;
}  // namespace

int16_t Send(deviceRef ref, CommandBlock& block, DataArea data, uint32_t timeoutMs, Before before,
             MMC_SenseData* sense) {
    switch (before) {
        case Before::Nothing:
            break;
        case Before::TestUnitReady:
            // This nested call goes through Send again, with Before::Nothing, so it ends after one
            // level. It fills the caller's `sense`, whereas both waits below keep their sense data
            // local.
            MMC_TestUnitReady(ref, sense);
            break;
        case Before::WaitUntilReady:
            MMC_WaitTestUnitReady(ref, kReadyWaitSeconds);
            break;
        case Before::WaitUntilTakesEject:
            WaitUntilTakesEject(ref, kReadyWaitSeconds);
            break;
    }
    return DC_ExecuteMMCCmd_Sync(ref, block.cdb, sizeof block.cdb,
                                 static_cast<unsigned char*>(data.buffer), data.bytes,
                                 data.direction, timeoutMs, sense);
}

}  // namespace engine::mmc
