/*
 * Carries a mode page from the drive to its editor and back. Read checks the answer and keeps the
 * page without header and block descriptors; Select puts a new zero header in front of a copy. A
 * failed Read leaves the page empty, and Select then refuses without sending anything.
 */
#include "Engine/MMC/ModePage.h"

#include <algorithm>

#include "Base/ByteOrder.h"
#include "Base/EngineErrors.h"
#include "Engine/MMC/MMCCommands.h"

namespace {

constexpr size_t kHeaderBytes = 8;
constexpr uint8_t kParametersSavable = 0x80;

}  // namespace

int16_t ModePage::Read(deviceRef ref, uint8_t code, uint8_t pageControl, uint16_t length,
                       MMC_SenseData* sense) {
    page_.clear();
    // Never under 8 bytes, so the header fields can be loaded even for a smaller `length`.
    std::vector<uint8_t> data(std::max<size_t>(length, kHeaderBytes), 0);
    if (int16_t rc = MMC_ModeSense10(ref, code, pageControl, length, data.data(), sense))
        return rc;
    // The answer's own lengths are checked against what was asked for.
    const size_t answered = std::min<size_t>(byteorder::LoadBE16(data.data()) + 2u, length);
    // Skips any block descriptors: with 8 bytes of them the page starts at 16.
    const size_t at = kHeaderBytes + byteorder::LoadBE16(data.data() + 6);
    // The order matters: the first test proves that the code and length bytes exist before they
    // are read. The mask drops the two flag bits above the page code.
    if (at + 2 > answered || (data[at] & 0x3F) != code || at + 2 + data[at + 1] > answered)
        return engine_error::kBadArgument;
    page_.assign(data.begin() + at, data.begin() + at + 2 + data[at + 1]);
    return engine_error::kNone;
}

int16_t ModePage::Select(deviceRef ref, MMC_SenseData* sense) const {
    if (page_.empty())
        return engine_error::kBadArgument;
    std::vector<uint8_t> data(kHeaderBytes, 0);
    data.insert(data.end(), page_.begin(), page_.end());
    // Changes the copy only; the stored page keeps its PS bit.
    data[kHeaderBytes] &= static_cast<uint8_t>(~kParametersSavable);
    return MMC_ModeSelect10(ref, static_cast<uint16_t>(data.size()), data.data(), sense);
}
