/*
 * Builds the preset drives as plain values and answers which profiles a model reads or writes.
 * Presets start from the struct's defaults and change only what differs. Their speed lists must
 * stay fastest first, because RecorderState takes the front as the default speed and the back as
 * the slowest.
 */
#include "Platform/Emulator/RecorderModel.h"

#include <algorithm>

namespace platform::emulator {

namespace {

constexpr uint16_t CdX(uint16_t x) {
    return static_cast<uint16_t>(x * 176);
}
constexpr uint16_t DvdX(uint16_t x) {
    return static_cast<uint16_t>(x * 1385);
}

}  // namespace

bool RecorderModel::Supports(uint16_t p) const {
    return std::find(profiles.begin(), profiles.end(), p) != profiles.end();
}

bool RecorderModel::Writes(uint16_t p) const {
    // Read-only profiles are refused first, because the speed lists are chosen by family alone: a
    // recorder with CD speeds would otherwise claim to write a CD-ROM.
    if (!Supports(p) || p == profile::kCdRom || p == profile::kDvdRom)
        return false;
    return profile::IsDvd(p) ? !dvdWriteSpeeds.empty() : !cdWriteSpeeds.empty();
}

RecorderModel DvdRecorderModel() {
    RecorderModel m;
    m.product = "EMU DVD RECORDER";
    m.profiles = {profile::kDvdPlusRDl,
                  profile::kDvdPlusR,
                  profile::kDvdPlusRw,
                  profile::kDvdMinusRwSequential,
                  profile::kDvdMinusRwOverwrite,
                  profile::kDvdMinusR,
                  profile::kDvdRam,
                  profile::kDvdRom,
                  profile::kCdRw,
                  profile::kCdR,
                  profile::kCdRom};
    m.cdWriteSpeeds = {{CdX(48), 1}, {CdX(40), 1}, {CdX(32), 1}, {CdX(24), 0},
                       {CdX(16), 0}, {CdX(8), 0},  {CdX(4), 0}};
    // 3324 is 2.4 times 1385, written out since DvdX takes whole factors only.
    m.dvdWriteSpeeds = {{DvdX(16), 1}, {DvdX(8), 0}, {DvdX(4), 0}, {3324, 0}};
    return m;
}

uint16_t FastestWriteOf(uint16_t profileNumber) {
    switch (profileNumber) {
        case profile::kCdRw:
            // 5632 kB/s: of the DVD recorder's list, 48x and 40x fall away for CD-RW and 32x
            // stays.
            return CdX(32);
        case profile::kDvdPlusRw:
            return DvdX(8);
        default:
            return 0;
    }
}

RecorderModel CdRecorderModel() {
    RecorderModel m;
    m.product = "EMU CD RECORDER";
    m.profiles = {profile::kCdRw, profile::kCdR, profile::kCdRom, profile::kDvdRom};
    m.cdWriteSpeeds = {{CdX(52), 1}, {CdX(32), 1}, {CdX(24), 0}, {CdX(16), 0}, {CdX(8), 0}};
    m.bufferSizeKB = 2048;
    return m;
}

RecorderModel DvdReaderModel() {
    RecorderModel m;
    m.product = "EMU DVD-ROM";
    m.profiles = {profile::kDvdRom, profile::kCdRom};
    m.bufferSizeKB = 512;
    m.testWrite = false;
    m.bufferUnderrunFree = false;
    return m;
}

RecorderModel PlainReaderModel() {
    RecorderModel m = DvdReaderModel();
    m.product = "EMU PLAIN READER";
    m.commandChannel = false;
    // With both speed lists still empty, Writes stays false for the recordable profiles added
    // here.
    m.profiles.insert(
        m.profiles.end(),
        {profile::kCdR, profile::kCdRw, profile::kDvdMinusR, profile::kDvdRam,
         profile::kDvdMinusRwOverwrite, profile::kDvdMinusRwSequential, profile::kDvdMinusRDl,
         profile::kDvdPlusRw, profile::kDvdPlusR, profile::kDvdPlusRDl});
    return m;
}

}  // namespace platform::emulator
