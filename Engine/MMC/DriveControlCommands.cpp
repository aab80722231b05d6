// Readiness, identity, tray and medium-removal commands.

#include "Base/EngineErrors.h"
#include "Engine/MMC/CommandBlock.h"
#include "Engine/MMC/MMCCommands.h"

using namespace engine::mmc;

namespace {

// Asks the drive to answer at once instead of when the movement is finished.
constexpr uint8_t kImmediate = 0x01;
constexpr uint8_t kStart = 0x01;
constexpr uint8_t kLoadEject = 0x02;

// Byte 4 selects the movement by combining two bits: 0x02 ejects, 0x03 loads and 0x01 only starts
// the disc.
int16_t StartStopUnit(deviceRef ref, int immediate, uint8_t action, uint32_t timeoutMs,
                      Before before, MMC_SenseData* sense) {
    CommandBlock block(0x1B);
    block.Byte(1, immediate != 0 ? kImmediate : 0).Byte(4, action);
    return Send(ref, block, DataArea::None(), timeoutMs, before, sense);
}

}  // namespace

// Must stay at Before::Nothing: Send calls this function for Before::TestUnitReady and the
// readiness waits poll with it, so any preparation here would recurse without end.
int16_t MMC_TestUnitReady(deviceRef ref, MMC_SenseData* sense) {
    CommandBlock block(0x00);
    return Send(ref, block, DataArea::None(), Timeouts::kDefault, Before::Nothing, sense);
}

int16_t MMC_Inquiry(deviceRef ref, void* buffer, uint8_t length, MMC_SenseData* sense) {
    CommandBlock block(0x12);
    // The allocation length is written to byte 4 alone, matching the one-byte parameter: 255 bytes
    // at most.
    block.Byte(4, length);
    return Send(ref, block, DataArea::In(buffer, length), Timeouts::kDefault,
                Before::WaitUntilReady, sense);
}

// The wait, up to 20 polling rounds, comes before the 15 s command timeout and is not counted in
// it.
int16_t MMC_Eject(deviceRef ref, int immediate, MMC_SenseData* sense) {
    return StartStopUnit(ref, immediate, kLoadEject, Timeouts::kEject, Before::WaitUntilTakesEject,
                         sense);
}

int16_t MMC_Load(deviceRef ref, int immediate, MMC_SenseData* sense) {
    return StartStopUnit(ref, immediate, kLoadEject | kStart, Timeouts::kDefault, Before::Nothing,
                         sense);
}

int16_t MMC_StartUnit(deviceRef ref, int immediate, MMC_SenseData* sense) {
    return StartStopUnit(ref, immediate, kStart, Timeouts::kDefault, Before::Nothing, sense);
}

int16_t MMC_LockDrive(deviceRef ref, int prevent, MMC_SenseData* sense) {
    CommandBlock block(0x1E);
    // Any non-zero `prevent` becomes 1, so no stray bits reach the byte.
    block.Byte(4, prevent != 0 ? 1 : 0);
    return Send(ref, block, DataArea::None(), Timeouts::kDefault, Before::Nothing, sense);
}

// Reports success without touching `sense`, which keeps whatever the caller had in it.
int16_t MMC_SendOPC(deviceRef, MMC_SenseData*) {
    return engine_error::kNone;
}
