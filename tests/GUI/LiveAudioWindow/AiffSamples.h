#pragma once
// Reads back what a live recording wrote: the 16-bit big-endian samples after the 54-byte
// header, and sox's account of the file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace liveaudiotest {

inline std::vector<int16_t> AiffSamples(const std::filesystem::path& file) {
    const std::string bytes = testsupport::ReadFile(file);
    std::vector<int16_t> samples;
    for (size_t i = 54; i + 1 < bytes.size(); i += 2) {
        samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) << 8 |
                                               static_cast<uint8_t>(bytes[i + 1])));
    }
    return samples;
}

// `sox --i` of the file, its lines joined.
inline std::string SoxInfo(const std::filesystem::path& file) {
    return isotest::RunTool({"sox", "--i", file.string()}).output;
}

}  // namespace liveaudiotest
