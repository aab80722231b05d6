#include "Engine/DiscImage/QRZGeometry.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Engine/CDText/RawCDText.h"

namespace {

constexpr uint64_t kLargestAddress = UINT32_MAX;

struct Extent {
    uint64_t offset;
    uint64_t bytes;
    uint64_t blocks;
};

Extent ExtentOf(const QRZTRACK& t) {
    const uint64_t offset = t.dataOffset32 != 0 ? t.dataOffset32 : t.dataOffset;
    const uint64_t bytes = t.dataSize32 != 0 ? t.dataSize32 : t.dataSize;
    return {offset, bytes, bytes / t.blockSize};
}

// Where one track's data lies in the file.
struct FileRun {
    uint64_t begin;
    uint64_t end;
    uint16_t number;
};

template <typename... Args>
std::string Reason(const char* format, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The track's data lies between the header and the end of the file.
std::string DataFault(uint16_t number, const Extent& e, uint32_t blockSize, uint64_t fileSize) {
    if (e.offset < kQRZHeaderBytes || e.offset > fileSize ||
        e.blocks > (fileSize - e.offset) / blockSize)
        return Reason("track %u claims %llu blocks of %u bytes at offset %llu of a %llu-byte file",
                      number, static_cast<unsigned long long>(e.blocks), blockSize,
                      static_cast<unsigned long long>(e.offset),
                      static_cast<unsigned long long>(fileSize));
    return {};
}

// The writer stores whole blocks only: a part block would shift every block after it.
std::string PartBlockFault(uint16_t number, const Extent& e, uint32_t blockSize) {
    if (e.bytes % blockSize != 0)
        return Reason("track %u holds %llu bytes, not a whole number of %u-byte blocks", number,
                      static_cast<unsigned long long>(e.bytes), blockSize);
    return {};
}

// The writer appends each track after the one before: data that two tracks share would be
// read into both.
std::string OverlapFault(std::vector<FileRun> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const FileRun& a, const FileRun& b) { return a.begin < b.begin; });
    // Sorted by start, any overlap shows between neighbours.
    for (size_t i = 1; i < runs.size(); ++i) {
        const FileRun& before = runs[i - 1];
        const FileRun& run = runs[i];
        if (run.begin < before.end)
            return Reason(
                "the data of track %u (from byte %llu) overlaps that of track %u (bytes %llu to "
                "%llu)",
                run.number, static_cast<unsigned long long>(run.begin), before.number,
                static_cast<unsigned long long>(before.begin),
                static_cast<unsigned long long>(before.end));
    }
    return {};
}

// Whether track entry `index` (from 0) belongs to a session written at once: only those keep
// the tracks' disc addresses (an image written track at once stores 0 for each).
bool KeepsAddresses(const QRZHeader& h, size_t index) {
    for (size_t s = 0; s < h.sessionCount; ++s) {
        const QRZSESSION& session = h.sessions[s];
        const size_t number = index + 1;
        if (number >= session.firstTrack &&
            number < size_t{session.firstTrack} + session.trackCount)
            return session.discAtOnce != 0;
    }
    return false;
}

}  // namespace

bool QRZBlockSizeFitsMode(uint16_t modeCode, uint32_t blockSize) {
    switch (modeCode) {
        case 0:  // CD-DA
            return blockSize == 2352;
        case 1:  // Mode 1
            return blockSize == 2048;
        case 3:  // Mode 2 Form 1: user data, or the whole sector behind the sync and header
            return blockSize == 2048 || blockSize == 2336;
        case 4:  // Mode 2 Form 2: user data, with the sub-header, or the whole sector
            return blockSize == 2324 || blockSize == 2332 || blockSize == 2336;
        case 5:  // Mode 2: the sub-header and user data, or the whole sector
            return blockSize == 2332 || blockSize == 2336;
        default:
            return false;
    }
}

std::string QRZGeometryFault(const QRZHeader& header, uint64_t fileSize) {
    bool placed = false;  // an earlier track with a disc address
    uint64_t nextFree = 0;
    std::vector<FileRun> runs;
    for (size_t i = 0; i < header.trackCount && i < kQRZMaxEntries; ++i) {
        const QRZTRACK& t = header.tracks[i];
        const auto number = static_cast<uint16_t>(i + 1);
        if (!QRZBlockSizeFitsMode(t.modeCode, t.blockSize))
            return Reason("track %u is of mode %u, which has no blocks of %u bytes", number,
                          t.modeCode, t.blockSize);
        const Extent e = ExtentOf(t);
        if (std::string fault = DataFault(number, e, t.blockSize, fileSize); !fault.empty())
            return fault;
        if (std::string fault = PartBlockFault(number, e, t.blockSize); !fault.empty())
            return fault;
        if (e.bytes > 0)
            runs.push_back({e.offset, e.offset + e.bytes, number});
        if (uint64_t{t.startAddress} + e.blocks > kLargestAddress)
            return Reason("track %u ends beyond any disc", number);
        if (!KeepsAddresses(header, i))
            continue;
        if (placed && t.startAddress < nextFree)
            return Reason("track %u starts at %u, before the end of the track before it (%llu)",
                          number, t.startAddress, static_cast<unsigned long long>(nextFree));
        placed = true;
        nextFree = t.startAddress + e.blocks;
    }
    return OverlapFault(std::move(runs));
}

std::string QRZCatalogueFault(const QRZHeader& header) {
    const auto& field = header.catalogueNumber;
    if (std::all_of(std::begin(field), std::end(field), [](uint8_t b) { return b == 0; }))
        return {};
    const bool digits = std::all_of(std::begin(field), std::end(field) - 1,
                                    [](uint8_t b) { return b >= '0' && b <= '9'; });
    if (digits && field[kQRZCatalogueBytes - 1] == 0)
        return {};
    return "its catalogue number is not 13 digits";
}

std::string QRZCDTextPlaceFault(const QRZHeader& header, uint64_t fileSize) {
    const uint64_t offset = header.cdTextOffset;
    const uint64_t size = header.cdTextSize;
    if (offset == 0 || size == 0)
        return {};
    const auto ull = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    if (offset < kQRZHeaderBytes)
        return Reason("its CD-Text (%llu bytes at offset %llu) begins inside the header", ull(size),
                      ull(offset));
    if (offset > fileSize || size > fileSize - offset)
        return Reason(
            "its CD-Text (%llu bytes at offset %llu) lies beyond the end of the "
            "%llu-byte file",
            ull(size), ull(offset), ull(fileSize));
    if (size % cdtext::kRawPackBytes != 0 || size > cdtext::kMostPacks * cdtext::kRawPackBytes)
        return Reason("its CD-Text is %llu bytes, not a whole number of up to %zu packs of %zu",
                      ull(size), cdtext::kMostPacks, cdtext::kRawPackBytes);
    for (size_t i = 0; i < header.trackCount && i < kQRZMaxEntries; ++i) {
        const QRZTRACK& t = header.tracks[i];
        const Extent e = ExtentOf(t);
        if (e.bytes > 0 && e.offset < offset + size && offset < e.offset + e.bytes)
            return Reason("its CD-Text (bytes %llu to %llu) overlaps the data of track %zu",
                          ull(offset), ull(offset + size), i + 1);
    }
    return {};
}
