#include "tests/Engine/DPMs/Tracks/TrackImages.h"

namespace tracktest {

std::string PatternBlocks(uint32_t first, uint32_t count, uint32_t blockBytes) {
    std::string bytes(size_t{count} * blockBytes, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        const size_t block = first + i / blockBytes;
        bytes[i] = static_cast<char>((block * 131 + (i % blockBytes) * 7 + 1) & 0xFF);
    }
    return bytes;
}

std::filesystem::path WriteOneTrackImage(const testsupport::TempDir& dir, const std::string& mode,
                                         uint32_t blocks, uint32_t blockBytes) {
    dir.WriteFile("disc.bin", PatternBlocks(0, blocks, blockBytes));
    return dir.WriteFile(
        "disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 " + mode + "\n    INDEX 01 00:00:00\n");
}

}  // namespace tracktest
