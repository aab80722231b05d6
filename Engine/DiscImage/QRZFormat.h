#pragma once
// The own disc-image header: host-order records and their little-endian file form.
// Only the fields that can carry a value are kept; every other byte of the file form is 0.

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr size_t kQRZHeaderBytes = 93774;
inline constexpr uint16_t kQRZMaxEntries = 99;  // sessions, and tracks of the whole image
inline constexpr uint32_t kQRZMagic = 0xCD77CD88;
inline constexpr size_t kQRZIndexes = 98;  // index points 2 to 99 of a track
// A catalogue number's 13 digits, NUL-padded.
inline constexpr size_t kQRZCatalogueBytes = 14;

struct QRZSESSION {
    uint16_t firstTrack = 0;  // track numbers run from 1 over the whole image
    uint16_t trackCount = 0;
    uint8_t discAtOnce = 0;
    uint8_t reserved8 = 0;       // the image writer always passes 1
    uint16_t sessionFormat = 0;  // 0 CD-DA, 1 CD-ROM, 2 CD-ROM XA, 3 CD-I
    uint8_t finalize = 0;
    uint32_t startAddress = 0;
};

struct QRZTRACK {
    uint16_t trackNumber = 0;
    uint16_t modeCode = 0;  // 0 audio, 1 Mode 1, 3/4 Mode 2 Form 1/2, 5 Mode 2
    uint16_t reserved6 = 0;
    uint32_t blockSize = 0;
    uint32_t dataOffset32 = 0;  // when non-zero, used instead of dataOffset
    uint32_t dataSize32 = 0;    // when non-zero, used instead of dataSize
    uint32_t reserved294 = 0;
    uint32_t reserved298 = 0;
    uint8_t textCode[14] = {};
    uint8_t reserved316 = 0;
    uint16_t preGap = 0;
    // Where index points 2, 3, ... begin, in blocks from `startAddress` (index 1), ascending;
    // the first 0 ends the list.
    uint32_t indexes[kQRZIndexes] = {};
    uint32_t startAddress = 0;
    uint64_t dataSize = 0;
    uint64_t dataOffset = 0;
};

struct QRZHeader {
    uint32_t magic = 0;
    uint32_t createdTime = 0;  // seconds since 1970 UTC
    // The disc's media catalogue number as the burn carried it, NUL-padded; all 0 for none
    // (images written before it was kept have 0 there too).
    uint8_t catalogueNumber[kQRZCatalogueBytes] = {};
    uint16_t sessionCount = 0;
    QRZSESSION sessions[kQRZMaxEntries];
    uint16_t trackCount = 0;
    QRZTRACK tracks[kQRZMaxEntries];
    uint32_t cdTextOffset = 0;  // 0 = no CD-Text
    uint32_t cdTextSize = 0;
};

// The index points of `track` after its first, as the entry lists them: ascending, each inside
// its `blocks` blocks; the list ends at the first that is not.
std::vector<uint32_t> QRZLaterIndexes(const QRZTRACK& track, uint32_t blocks);
// Lists `starts` (index points 2, 3, ... in blocks from the track's start) in `track`; those
// beyond the 98 the entry holds are left out.
void SetQRZLaterIndexes(QRZTRACK& track, const std::vector<uint32_t>& starts);

// Writes the kQRZHeaderBytes file form of `header` to `out`. Entries past the counts stay 0.
void EncodeQRZHeader(const QRZHeader& header, uint8_t* out);

// Reads the file form from `bytes` (at least kQRZHeaderBytes). 0; -1376 for another magic, a
// count above 99 or a session naming tracks the image does not have.
int DecodeQRZHeader(const uint8_t* bytes, QRZHeader* header);
