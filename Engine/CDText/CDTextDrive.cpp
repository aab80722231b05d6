/*
 * Carries CD-Text from a source disc's TOC to the lead-in of a blank disc. getCDTEXTDataFromDevice
 * reads the packs, restamps their CRCs and widens them into raw symbols; generateCDTextDPM takes
 * raw data and sizes a producer to the space between the disc's lead-in start and 100:00:00.
 * Failures come back as empty results, not as error codes.
 */
#include "Engine/CDText/CDTextDrive.h"

#include <algorithm>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Engine/CDText/CDTextPacks.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/DriveDigests/DriveDigests.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"

namespace {

// The 4 header bytes and room for 2040 packs of 18 bytes: 4 + 36720.
constexpr uint16_t kTocAllocation = 36'724;
constexpr uint8_t kTocFormatCdText = 5;
constexpr size_t kTocHeaderBytes = 4;

int16_t ReadCdTextToc(deviceRef ref, uint8_t* buffer) {
    const int16_t rc =
        DC_MacX_ReadTOC(ref, 0, kTocFormatCdText, 0, buffer, kTocAllocation, nullptr);
    if (rc != kQuerySendItYourself)
        return rc;
    return MMC_GetTOC(ref, buffer, kTocAllocation, kTocFormatCdText, 0, 0, nullptr);
}

}  // namespace

std::vector<uint8_t> ReadCDTextPacks(deviceRef ref) {
    std::vector<uint8_t> toc(kTocAllocation, 0);
    if (ReadCdTextToc(ref, toc.data()) != 0)
        return {};
    // The length counts the bytes after itself, two of them still header, so a value below 2 would
    // wrap in the subtraction.
    const uint32_t dataLength = byteorder::LoadBE16(toc.data());
    if (dataLength < 2)
        return {};
    // A length beyond the answer names bytes the drive never sent.
    const size_t received = std::min<size_t>(dataLength - 2, kTocAllocation - kTocHeaderBytes);
    // A length of 42 leaves 40 bytes received, of which 36 are kept as two packs.
    const size_t bytes = received - received % cdtext::kPackBytes;
    const auto packs = toc.begin() + kTocHeaderBytes;
    return {packs, packs + static_cast<std::ptrdiff_t>(bytes)};
}

uint32_t getCDTEXTDataFromDevice(deviceRef ref, std::vector<uint8_t>* raw) {
    if (raw == nullptr)
        return 0;
    raw->clear();
    std::vector<uint8_t> packs = ReadCDTextPacks(ref);
    const size_t packCount = packs.size() / cdtext::kPackBytes;
    if (packCount == 0)
        return 0;
    StampCDTextCRCs(packs.data(), packCount);
    raw->resize(packCount * cdtext::kRawPackBytes);
    ConvertToRawCDTextData(packs.data(), packs.size(), raw->data(), raw->size());
    return static_cast<uint32_t>(raw->size());
}

std::unique_ptr<DPM_CDText> generateCDTextDPM(deviceRef ref, const uint8_t* raw, size_t rawSize) {
    uint8_t info[64] = {};
    bool blank = false;
    if (raw == nullptr || rawSize == 0 ||
        getSimpleDiscInfo(ref, nullptr, nullptr, nullptr, nullptr, &blank, info, sizeof info) !=
            0 ||
        !blank) {
        engine::DiagLine("CD-Text: no lead-in producer, the disc is not blank or unreadable");
        return nullptr;
    }
    const int start =
        MSF2LBA(static_cast<signed char>(info[17]), static_cast<signed char>(info[18]),
                static_cast<signed char>(info[19]));
    // A start past the end would make the unsigned block count below wrap; a start of 440000 gives
    // 10000 blocks.
    if (start <= 0 || start >= static_cast<int>(kLeadInEndBlocks))
        return nullptr;
    auto producer =
        std::make_unique<DPM_CDText>(kLeadInEndBlocks - static_cast<uint32_t>(start), raw, rawSize);
    producer->PrepareAll(nullptr, nullptr, nullptr);
    return producer;
}
