/*
 * Plans and delivers a Mac volume image for the classes that supply its header area and sizes.
 * PrepareAll has the header area built if need be, fixes the length in sectors and writes the
 * partition map; after that NextBlocks streams the image, with FillImage supplying its bytes. A
 * hybrid's ISO 9660 header can be merged once its size has been announced and the header area
 * exists.
 */
#include "Engine/DPMs/AppleVolume/DPM_FS_MacVolume.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Base/DateSource.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/AppleVolume/MacDate.h"
#include "Engine/DPMs/AppleVolume/PartitionMap.h"
#include "Engine/DPMs/AppleVolume/VolumeImage.h"

namespace {

// Sector 16 in 2048-byte sectors, where ISO 9660 volume descriptors begin.
constexpr uint32_t kIsoHeaderAt = 0x8000;

}  // namespace

DPM_FS_MacVolume::DPM_FS_MacVolume(FS_Tree* tree_, uint32_t sessionStart)
    : DPM_FS_HFSBase(tree_), imageDate(engine::CurrentDateSource().Now()) {
    sessionStartLBA = sessionStart;
}

uint32_t DPM_FS_MacVolume::ImageDateLocal() const {
    return applevolume::MacSecondsLocal(imageDate);
}

uint32_t DPM_FS_MacVolume::ImageDateUTC() const {
    return applevolume::MacSecondsUTC(imageDate);
}

void DPM_FS_MacVolume::Term() {
    header = {};
    fileLocTable.Clear();
}

void DPM_FS_MacVolume::SetISO9660HeaderSize(uint32_t bytes) {
    isoHeaderSize = bytes;
}

uint32_t DPM_FS_MacVolume::GetDataAreaOffset() {
    return headerSize;
}

int DPM_FS_MacVolume::CombineISO9660Header(const void* iso, uint32_t bytes) {
    if (iso == nullptr)
        return engine_error::kBadArgument;
    if (header.empty())
        return engine_error::kNoMemory;
    // The sum is made in 64 bits so that a large size cannot wrap round and pass the test.
    if (bytes != isoHeaderSize || kIsoHeaderAt + uint64_t(bytes) > header.size()) {
        engine::DiagLine("%s: ISO 9660 header of %u bytes; %u announced, room for %zu",
                         VolumeKind(), bytes, isoHeaderSize,
                         header.size() > kIsoHeaderAt ? header.size() - kIsoHeaderAt : 0);
        return engine_error::kHybridHeaderWrongSize;
    }
    std::memcpy(header.data() + kIsoHeaderAt, iso, bytes);
    return 0;
}

uint32_t DPM_FS_MacVolume::PrepareAll(uint16_t* blockSize, DPM_ProgressProc, void*) {
    if (blockSize == nullptr)
        return 0;
    if (bPrepared) {
        engine::DiagLine("%s: the image was planned already; a producer is prepared once",
                         VolumeKind());
        return 0;
    }
    int rc = BeginPrepare(blockSize);
    // An earlier failure of header generation is carried in headerResult and ends the preparation
    // here.
    if (rc == 0)
        rc = headerResult;
    if (rc == 0 && StopAsked())
        rc = engine_error::kPrepareStopped;
    if (rc == 0) {
        try {
            rc = BuildHeaderArea();
        } catch (const std::bad_alloc&) {
            rc = engine_error::kNoMemory;
        }
    }
    // A partly filled last sector counts as a whole one: 2049 bytes make 2 sectors. The limit
    // below keeps four times the count, the number of 512-byte blocks, within 32 bits.
    const uint64_t sectors = (ImageBytes() + kSectorSize - 1) / kSectorSize;
    if (rc == 0 && (header.empty() || sectors > UINT32_MAX / 4))
        rc = engine_error::kHfsLayoutFailed;
    if (rc != 0) {
        engine::DiagLine("%s: the volume cannot be laid out (engine code %d)", VolumeKind(), rc);
        return 0;
    }
    // The map needs the final sector count and a header area to be written into, so it comes after
    // the checks above. bPrepared is set only on success, and until then NextBlocks delivers
    // nothing.
    applevolume::WritePartitionMap(header.data(), uint32_t(sectors), DeviceId());
    SetTotalBlocks(uint32_t(sectors));
    bPrepared = true;
    return uint32_t(sectors);
}

int DPM_FS_MacVolume::NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                                 uint32_t* blocksDelivered) {
    // A zero block size must be turned away before the division below. That division keeps to
    // whole blocks: a 5000-byte buffer takes two of 2048.
    if (!bPrepared || blockSize_ == 0) {
        if (blocksDelivered != nullptr)
            *blocksDelivered = 0;
        return 0;
    }
    return StreamImage(buffer, std::min(blockCount, bufferBytes / blockSize_), blocksDelivered);
}

uint32_t DPM_FS_MacVolume::FillImage(uint64_t position, uint8_t* out, uint32_t bytes) {
    applevolume::VolumeImage image;
    image.header = &header;
    image.dataEnd = DataEnd();
    image.imageBytes = uint64_t(TotalBlocks()) * kSectorSize;
    // The alternate volume header is read from the header area itself, so changes made there
    // before streaming show up in both places.
    image.alternate = header.data() + kVolumeHeaderAt;
    return applevolume::FillVolumeImage(image, position, out, bytes,
                                        [this](uint8_t* p, uint32_t n) {
                                            uint32_t got = 0;
                                            GetBlockFromFiles(&fileLocTable, p, n, &got);
                                            return got;
                                        });
}
