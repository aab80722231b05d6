#pragma once
// CD-Text between the engine and drives: read from a source disc, written into the lead-in of
// the blank disc in a recorder.

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/DPMs/Tracks/DPM_CDText.h"
#include "Engine/Device/DeviceTypes.h"

// The whole 18-byte packs of READ TOC format 5 on the disc in `ref`; empty when it has none or
// they cannot be read.
std::vector<uint8_t> ReadCDTextPacks(deviceRef ref);

// The raw CD-Text of the disc in `ref` with freshly computed pack CRCs; the raw size, 0 when
// the disc has none or it cannot be read. Only whole packs the drive delivered are taken.
uint32_t getCDTEXTDataFromDevice(deviceRef ref, std::vector<uint8_t>* raw);

// A prepared producer repeating `raw` over the lead-in of the blank disc in `ref` (from its
// lead-in start up to 100:00:00); null when the disc is not blank or the start is unknown.
std::unique_ptr<DPM_CDText> generateCDTextDPM(deviceRef ref, const uint8_t* raw, size_t rawSize);

inline constexpr uint32_t kLeadInEndBlocks = 450'000;  // 100:00:00
