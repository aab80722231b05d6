/*
 * Fills buffers with a pattern computed from block number and position, then overlays CD sector
 * fields or writes the result out as a cue/bin pair.
 */
#include "tests/Engine/DPMs/Tracks/TrackImages.h"

#include <algorithm>

namespace tracktest {

std::string PatternBlocks(uint32_t first, uint32_t count, uint32_t blockBytes) {
    std::string bytes(size_t{count} * blockBytes, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        const size_t block = first + i / blockBytes;
        // Byte 0 of block 0 is 1 and byte 0 of block 1 is 132, so swapped neighbours are noticed.
        bytes[i] = static_cast<char>((block * 131 + (i % blockBytes) * 7 + 1) & 0xFF);
    }
    return bytes;
}

std::string RawSectors(SectorKind kind, uint32_t first, uint32_t count) {
    constexpr size_t kSector = 2352;
    std::string bytes = PatternBlocks(first, count, kSector);
    if (kind == SectorKind::Audio)
        return bytes;
    for (size_t i = 0; i < count; ++i) {
        char* s = bytes.data() + i * kSector;
        // The sync field is a zero, ten 0xFF bytes and a zero. Bytes 12 to 14 keep the pattern;
        // byte 15 is the mode.
        s[0] = s[11] = 0;
        std::fill(s + 1, s + 11, '\xFF');
        s[15] = kind == SectorKind::Mode1 ? 1 : 2;
        if (kind != SectorKind::Mode1) {
            // In the submode byte 0x20 marks form 2 and 0x08 marks data; the sub-header is stored
            // twice, hence bytes 18 and 22.
            const char submode = kind == SectorKind::Mode2Form2 ? 0x20 : 0x08;
            std::fill(s + 16, s + 24, '\0');
            s[18] = s[22] = submode;
        }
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
