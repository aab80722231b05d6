// Whether a drive that takes commands writes any medium: a reader takes them too (a copy reads
// its source's codes and index points through them) but can be no copy's destination.

#include <algorithm>
#include <cstring>

#include "Base/ByteOrder.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/Queries/QueryHelpers.h"

namespace {

constexpr size_t kHeaderBytes = 8;
constexpr size_t kFeatureHeaderBytes = 4;
// Every feature: a drive's whole list is a few hundred bytes.
constexpr uint16_t kAnswerBytes = 2048;

// Features only a writer has, and those that tell writing in their first data byte's bit 0
// (MRW, DVD+RW, DVD+R, DVD+R DL: a reader may have them to read).
bool IsWriteFeature(uint16_t code) {
    switch (code) {
        case 0x0020:  // random writable
        case 0x0021:  // incremental streaming writable
        case 0x0026:  // restricted overwrite
        case 0x0027:  // CD-RW CAV write
        case 0x002C:  // rigid restricted overwrite
        case 0x002D:  // CD track at once
        case 0x002E:  // CD mastering
        case 0x002F:  // DVD-R/-RW write
        case 0x0041:  // BD write
            return true;
        default:
            return false;
    }
}

bool WritesWithBit(uint16_t code) {
    return code == 0x0028 || code == 0x002A || code == 0x002B || code == 0x003B;
}

}  // namespace

bool GDT_FeaturesTellWriting(const uint8_t* answer, size_t length) {
    if (answer == nullptr || length < kHeaderBytes)
        return false;
    const size_t told = size_t{byteorder::LoadBE32(answer)} + 4;
    const size_t end = told < length ? told : length;
    for (size_t at = kHeaderBytes; at + kFeatureHeaderBytes <= end;) {
        const uint16_t code = byteorder::LoadBE16(answer + at);
        const size_t dataBytes = answer[at + 3];
        if (IsWriteFeature(code))
            return true;
        if (WritesWithBit(code) && dataBytes > 0 && at + kFeatureHeaderBytes < end &&
            (answer[at + kFeatureHeaderBytes] & 0x01) != 0)
            return true;
        at += kFeatureHeaderBytes + dataBytes;
    }
    return false;
}

namespace {

// The drive's features, listed from `first` (all of them from 0); false when it tells none.
bool ReadFeatures(deviceRef ref, uint16_t first, uint8_t (&answer)[kAnswerBytes]) {
    std::memset(answer, 0, sizeof answer);
    const int16_t code = engine::queries::InterfaceFirst(
        DC_MacX_GetConfiguration(ref, 0, first, answer, sizeof answer, nullptr), [&] {
            std::memset(answer, 0, sizeof answer);
            return MMC_GetConfiguration(ref, 0, first, answer, sizeof answer, nullptr);
        });
    return code == 0 && size_t{byteorder::LoadBE32(answer)} + 4 > kHeaderBytes;
}

}  // namespace

bool GDT_DriveWrites(deviceRef ref) {
    if (ref == kNoDeviceRef || ref == kImageFileDeviceRef || DC_MacX_IsPureReader(ref))
        return false;
    uint8_t answer[kAnswerBytes];
    // A drive that tells no features (older than them) is taken at its word that it takes
    // commands: as a recorder, as it always was.
    if (!ReadFeatures(ref, 0, answer))
        return true;
    return GDT_FeaturesTellWriting(answer, sizeof answer);
}

bool GDT_DriveWritesCdAtOnce(deviceRef ref) {
    constexpr uint16_t kCdMastering = 0x002E;
    constexpr uint8_t kSessionAtOnceBit = 0x20;
    if (ref == kNoDeviceRef || ref == kImageFileDeviceRef || DC_MacX_IsPureReader(ref))
        return false;
    uint8_t answer[kAnswerBytes];
    if (!ReadFeatures(ref, kCdMastering, answer))
        return true;  // older than features: as every recorder of its day, it writes at once
    const size_t told = std::min<size_t>(size_t{byteorder::LoadBE32(answer)} + 4, sizeof answer);
    const size_t at = kHeaderBytes;
    return at + kFeatureHeaderBytes < told && byteorder::LoadBE16(answer + at) == kCdMastering &&
           (answer[at + 2] & 0x01) != 0 && (answer[at + kFeatureHeaderBytes] & kSessionAtOnceBit);
}
