// Commands that write, format, blank and set up the recording.

#include <cstdint>

#include "Base/ByteOrder.h"
#include "Engine/MMC/CommandBlock.h"
#include "Engine/MMC/MMCCommands.h"

using namespace engine::mmc;

namespace {

constexpr uint8_t kStreamingDescriptorBytes = 28;
// SET STREAMING gives a rate as an amount per time; over 1000 ms the amount in kB equals the rate
// in kB/s.
constexpr uint32_t kStreamingTimeMs = 1000;

}  // namespace

// FORMAT UNIT has no length field in its command block, so length only sizes the transfer of the
// format parameters.
int16_t MMC_FormatUnit(deviceRef ref, void* buffer, uint16_t length, MMC_SenseData* sense) {
    CommandBlock block(0x04);
    block.Byte(1, 0x11);  // FmtData, format code 1
    return Send(ref, block, DataArea::Out(buffer, length), Timeouts::kFormat, Before::TestUnitReady,
                sense);
}

// The command block counts blocks while the transfer counts bytes: 32 blocks of 2048 bytes send
// 65536 bytes. The buffer must hold count * blockSize bytes.
int16_t MMC_WriteSectors(deviceRef ref, uint32_t lba, void* buffer, uint32_t blockSize,
                         uint16_t count, MMC_SenseData* sense) {
    CommandBlock block(0x2A);
    block.Be32(2, lba).Be16(7, count);
    return Send(ref, block, DataArea::Out(buffer, count * blockSize), Timeouts::kWrite,
                Before::Nothing, sense);
}

int16_t MMC_SynchronizeCache(deviceRef ref, MMC_SenseData* sense) {
    CommandBlock block(0x35);
    return Send(ref, block, DataArea::None(), Timeouts::kPlatform, Before::Nothing, sense);
}

int16_t MMC_ReserveTrack(deviceRef ref, uint32_t blocks, MMC_SenseData* sense) {
    CommandBlock block(0x53);
    block.Be32(5, blocks);
    return Send(ref, block, DataArea::None(), Timeouts::kReserveTrack, Before::TestUnitReady,
                sense);
}

int16_t MMC_ModeSelect10(deviceRef ref, uint16_t length, void* buffer, MMC_SenseData* sense) {
    CommandBlock block(0x55);
    block.Byte(1, 0x10).Be16(7, length);  // PF: the pages are in the MMC format
    return Send(ref, block, DataArea::Out(buffer, length), Timeouts::kDefault, Before::Nothing,
                sense);
}

// Any non-zero immediate becomes exactly bit 0, so other bits of the int cannot leak into the
// command. The track or session number is a 16-bit field at bytes 4 and 5, and the 8-bit value
// goes in its low byte.
int16_t MMC_CloseSessionTrack(deviceRef ref, uint8_t function, uint8_t number, int immediate,
                              MMC_SenseData* sense) {
    CommandBlock block(0x5B);
    block.Byte(1, immediate != 0 ? 1 : 0).Byte(2, function).Byte(5, number);
    return Send(ref, block, DataArea::None(), Timeouts::kPlatform, Before::Nothing, sense);
}

// The length field has 24 bits, so length must stay below 16 MiB for the command block and the
// transfer to agree.
int16_t MMC_SendCueSheet(deviceRef ref, void* buffer, uint32_t length, MMC_SenseData* sense) {
    CommandBlock block(0x5D);
    block.Be24(6, length);
    return Send(ref, block, DataArea::Out(buffer, length), Timeouts::kDefault,
                Before::TestUnitReady, sense);
}

// The caller packs byte1 itself, the blanking type in the low three bits and the immediate flag in
// bit 4: 0x11 is an immediate minimal blank.
int16_t MMC_Blank(deviceRef ref, uint8_t byte1, MMC_SenseData* sense) {
    CommandBlock block(0xA1);
    block.Byte(1, byte1);
    return Send(ref, block, DataArea::None(), Timeouts::kDefault, Before::Nothing, sense);
}

int16_t MMC_SetReadWriteSpeed_DVD(deviceRef ref, uint8_t flags, uint32_t startLBA, uint32_t endLBA,
                                  uint32_t readKBps, uint32_t writeKBps, MMC_SenseData* sense) {
    // This lives on the stack, so Send must be done with it when it returns. Bytes 1 to 3 are
    // reserved and stay zero.
    uint8_t descriptor[kStreamingDescriptorBytes] = {};
    descriptor[0] = flags;
    byteorder::StoreBE32(descriptor + 4, startLBA);
    byteorder::StoreBE32(descriptor + 8, endLBA);
    byteorder::StoreBE32(descriptor + 12, readKBps);
    byteorder::StoreBE32(descriptor + 16, kStreamingTimeMs);
    byteorder::StoreBE32(descriptor + 20, writeKBps);
    byteorder::StoreBE32(descriptor + 24, kStreamingTimeMs);
    CommandBlock block(0xB6);
    // The parameter list length is a 16-bit field at bytes 9 and 10; 28 fits in the low byte.
    block.Byte(10, kStreamingDescriptorBytes);
    return Send(ref, block, DataArea::Out(descriptor, sizeof descriptor), Timeouts::kDefault,
                Before::TestUnitReady, sense);
}

int16_t MMC_SetReadWriteSpeed(deviceRef ref, uint16_t readKBps, uint16_t writeKBps,
                              MMC_SenseData* sense) {
    CommandBlock block(0xBB);
    block.Be16(2, readKBps).Be16(4, writeKBps);
    return Send(ref, block, DataArea::None(), Timeouts::kDefault, Before::Nothing, sense);
}

int16_t MMC_SendDVDStructure(deviceRef ref, void* buffer, uint16_t length, uint8_t format,
                             uint8_t byte11, MMC_SenseData* sense) {
    CommandBlock block(0xBF);
    block.Byte(7, format).Be16(8, length).Byte(11, byte11);
    return Send(ref, block, DataArea::Out(buffer, length), Timeouts::kDefault,
                Before::TestUnitReady, sense);
}

// The address is ignored because the command carries none: data follows on from the previous
// write, so callers must write in sequence. The parameters match those of MMC_WriteSectors. Unlike
// WRITE(10), the length goes out in bytes: 16 blocks of 2352 give 37632.
int16_t MMC_WriteContinue(deviceRef ref, uint32_t, void* buffer, uint32_t blockSize, uint16_t count,
                          MMC_SenseData* sense) {
    const uint32_t bytes = count * blockSize;
    CommandBlock block(0xE1);
    block.Be32(6, bytes);
    return Send(ref, block, DataArea::Out(buffer, bytes), Timeouts::kDefault, Before::Nothing,
                sense);
}
