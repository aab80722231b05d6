// Commands that read the drive's and the disc's descriptions, and the disc itself.

#include "Engine/MMC/CommandBlock.h"
#include "Engine/MMC/MMCCommands.h"

using namespace engine::mmc;

namespace {

// A command whose only field is the allocation length in bytes 7-8.
int16_t ReadWithLength(deviceRef ref, uint8_t opcode, void* buffer, uint16_t length,
                       uint32_t timeoutMs, Before before, MMC_SenseData* sense) {
    CommandBlock block(opcode);
    // The same `length` goes into the block and into the data area, so the drive is not asked for
    // more than the buffer is said to hold.
    block.Be16(7, length);
    return Send(ref, block, DataArea::In(buffer, length), timeoutMs, before, sense);
}

}  // namespace

int16_t MMC_ReadFormatCapacities(deviceRef ref, void* buffer, uint16_t length,
                                 MMC_SenseData* sense) {
    return ReadWithLength(ref, 0x23, buffer, length, Timeouts::kDefault, Before::TestUnitReady,
                          sense);
}

int16_t MMC_GetTOC(deviceRef ref, void* buffer, uint16_t length, uint8_t format,
                   uint8_t trackOrSession, int msf, MMC_SenseData* sense) {
    CommandBlock block(0x43);
    // The 0x02 bit asks for addresses as minutes, seconds and frames instead of block numbers.
    // Whether byte 6 means a track or a session depends on `format`, which is cut to its four-bit
    // field.
    block.Byte(1, msf != 0 ? 0x02 : 0x00).Byte(2, format & 0x0F).Byte(6, trackOrSession);
    block.Be16(7, length);
    return Send(ref, block, DataArea::In(buffer, length), Timeouts::kDefault, Before::Nothing,
                sense);
}

int16_t MMC_GetConfiguration(deviceRef ref, uint8_t requestType, uint16_t startingFeature,
                             void* buffer, uint16_t length, MMC_SenseData* sense) {
    CommandBlock block(0x46);
    // The drive lists features from startingFeature upwards; requestType decides whether all, only
    // the current ones or just that single one are returned.
    block.Byte(1, requestType).Be16(2, startingFeature).Be16(7, length);
    return Send(ref, block, DataArea::In(buffer, length), Timeouts::kDefault, Before::TestUnitReady,
                sense);
}

int16_t MMC_GetDiscInfo(deviceRef ref, void* buffer, uint16_t length, MMC_SenseData* sense) {
    // No preparation and a 10 s timeout: MMC_Util_WaitDiscInfoReady polls with this command and
    // does its own waiting between tries.
    return ReadWithLength(ref, 0x51, buffer, length, Timeouts::kShort, Before::Nothing, sense);
}

int16_t MMC_ReadSubChannel(deviceRef ref, uint8_t format, uint8_t track, void* buffer,
                           uint16_t length, MMC_SenseData* sense) {
    // Requests the Q data itself; without this bit the drive returns only the header.
    constexpr uint8_t kSubQ = 0x40;
    CommandBlock block(0x42);
    // `track` matters for the ISRC format; the catalogue number belongs to the whole disc.
    block.Byte(2, kSubQ).Byte(3, format).Byte(6, track).Be16(7, length);
    return Send(ref, block, DataArea::In(buffer, length), Timeouts::kDefault, Before::Nothing,
                sense);
}

int16_t MMC_GetTrackInfo(deviceRef ref, uint8_t track, void* buffer, uint16_t length,
                         MMC_SenseData* sense) {
    CommandBlock block(0x52);
    // Byte 5 is the lowest byte of a four-byte address field starting at byte 2. The upper three
    // stay zero, which is enough for a one-byte track number.
    block.Byte(1, 0x01).Byte(5, track).Be16(7, length);  // the address is a track number
    return Send(ref, block, DataArea::In(buffer, length), Timeouts::kDefault, Before::TestUnitReady,
                sense);
}

int16_t MMC_ModeSense10(deviceRef ref, uint8_t pageCode, uint8_t pageControl, uint16_t length,
                        void* buffer, MMC_SenseData* sense) {
    CommandBlock block(0x5A);
    // Page control takes the top two bits and the page code the other six: the default values (2)
    // of page 0x05 give 0x85. The masks keep one from spilling into the other. Byte 1 stays zero,
    // which lets the drive put block descriptors before the page; ModePage::Read steps over them.
    block.Byte(2, static_cast<uint8_t>((pageControl & 0x03) << 6 | (pageCode & 0x3F)));
    block.Be16(7, length);
    return Send(ref, block, DataArea::In(buffer, length), Timeouts::kDefault, Before::Nothing,
                sense);
}

int16_t MMC_GetBufferCaps(deviceRef ref, void* buffer, uint16_t length, MMC_SenseData* sense) {
    return ReadWithLength(ref, 0x5C, buffer, length, Timeouts::kDefault, Before::TestUnitReady,
                          sense);
}

int16_t MMC_GetPerformance(deviceRef ref, void* buffer, uint16_t length, uint8_t dataType,
                           uint32_t startLBA, uint16_t maxDescriptors, uint8_t type,
                           MMC_SenseData* sense) {
    CommandBlock block(0xAC);
    // The block limits the answer by a number of descriptors, not by bytes. `length` reaches only
    // the data area, so the caller has to choose both to fit: the header plus maxDescriptors
    // entries of the size that `type` implies.
    block.Byte(1, dataType & 0x1F).Be32(2, startLBA).Be16(8, maxDescriptors).Byte(10, type);
    return Send(ref, block, DataArea::In(buffer, length), Timeouts::kDefault, Before::TestUnitReady,
                sense);
}

int16_t MMC_ReadDVDStructure(deviceRef ref, void* buffer, uint16_t length, uint32_t address,
                             uint8_t layer, uint8_t format, uint8_t byte10, uint8_t byte11,
                             MMC_SenseData* sense) {
    CommandBlock block(0xAD);
    // The format occupies byte 7, which moves the length to bytes 8-9; ReadWithLength would
    // therefore write it to the wrong place. What `address` and `layer` select depends on the
    // format.
    block.Be32(2, address).Byte(6, layer).Byte(7, format).Be16(8, length);
    block.Byte(10, byte10).Byte(11, byte11);
    return Send(ref, block, DataArea::In(buffer, length), Timeouts::kDefault, Before::TestUnitReady,
                sense);
}

int16_t MMC_ReadCD(deviceRef ref, uint8_t byte1, uint8_t byte9, uint32_t lba, uint32_t count,
                   void* buffer, uint32_t byteCount, MMC_SenseData* sense) {
    CommandBlock block(0xBE);
    // The count field has three bytes, so one command covers at most 16,777,215 blocks. byteCount
    // is not derived here: it must match the sector parts chosen by byte1 and byte9, for example
    // 23,520 bytes for 10 audio blocks of 2352.
    block.Byte(1, byte1).Be32(2, lba).Be24(6, count).Byte(9, byte9);
    return Send(ref, block, DataArea::In(buffer, byteCount), Timeouts::kDefault, Before::Nothing,
                sense);
}

int16_t MMC_ReadCDSubChannelQ(deviceRef ref, uint32_t lba, uint32_t count, void* buffer,
                              MMC_SenseData* sense) {
    constexpr uint8_t kFormattedQ = 0x02;
    constexpr uint32_t kQBytes = 16;
    CommandBlock block(0xBE);
    // Byte 9 stays zero, so no main-channel data is sent and each block yields just its 16 bytes:
    // 75 blocks fill 1200. The buffer must have room for count * 16 bytes, since no size is passed
    // in.
    block.Be32(2, lba).Be24(6, count).Byte(10, kFormattedQ);
    return Send(ref, block, DataArea::In(buffer, count * kQBytes), Timeouts::kDefault,
                Before::Nothing, sense);
}

int16_t engine::mmc::Read12(deviceRef ref, uint32_t lba, uint32_t count, void* buffer,
                            uint32_t byteCount, MMC_SenseData* sense, uint32_t timeoutMs) {
    CommandBlock block(0xA8);
    // The count is a full four-byte field here, unlike the three bytes of READ CD. The caller
    // supplies the matching byteCount, 32,768 for 16 blocks of 2048 bytes, and may replace the 30
    // s timeout.
    block.Be32(2, lba).Be32(6, count);
    return Send(ref, block, DataArea::In(buffer, byteCount), timeoutMs, Before::Nothing, sense);
}

int16_t engine::mmc::ReadCapacity(deviceRef ref, uint8_t* answer8, MMC_SenseData* sense) {
    CommandBlock block(0x25);
    // The answer has a fixed size, so the block carries no length and answer8 must hold 8 bytes.
    // Both values arrive big-endian, and the first is an address, not a count: a last block of 999
    // means 1000 blocks.
    return Send(ref, block, DataArea::In(answer8, 8), Timeouts::kDefault, Before::Nothing, sense);
}
