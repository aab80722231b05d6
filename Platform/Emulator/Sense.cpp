#include "Platform/Emulator/Sense.h"

#include "Base/ByteOrder.h"

namespace platform::emulator {

std::vector<uint8_t> FixedFormatSense(const Sense& sense) {
    std::vector<uint8_t> bytes(18, 0);
    bytes[0] = sense.information ? 0xF0 : 0x70;  // VALID marks the information field
    bytes[2] = sense.key & 0x0F;
    if (sense.information)
        byteorder::StoreBE32(&bytes[3], *sense.information);
    bytes[7] = 10;  // additional sense length
    bytes[12] = sense.asc;
    bytes[13] = sense.ascq;
    if (sense.progress) {
        bytes[15] = 0x80;  // SKSV: progress indication
        byteorder::StoreBE16(&bytes[16], *sense.progress);
    }
    return bytes;
}

}  // namespace platform::emulator
