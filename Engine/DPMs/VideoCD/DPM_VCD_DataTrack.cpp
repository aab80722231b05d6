/*
 * Builds the first track of the disc in memory and hands it out in blocks. PrepareAll zeroes
 * track_ and has BuildTrack fill it; a failed step empties it again, so NextBlocks never delivers
 * a partly built track. The steps share state and their order matters: the stills record their
 * lengths in itemSectors_, the play sequence sets psdBytes_, and the file system needs both, while
 * the disc information needs the second. Writers reach their blocks through Sector and set the
 * submode along with the data.
 */
#include "Engine/DPMs/VideoCD/DPM_VCD_DataTrack.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/VideoCD/DataTrackLayout.h"
#include "Engine/DPMs/VideoCD/DataTrackTree.h"
#include "Engine/DPMs/VideoCD/MenuStills.h"
#include "Engine/DPMs/VideoCD/XaSector.h"

namespace {

using namespace vcd;
using platform::media::kStillPackBytes;

constexpr uint8_t kSubmodeForm2 = 0x20;
constexpr uint8_t kSubmodeData = 0x08;
constexpr uint8_t kSubmodeDataEnd = 0x89;     // data, end of record, end of file
constexpr uint8_t kSubmodeDescriptor = 0x09;  // data, end of record
constexpr uint8_t kItemFile = 1;
constexpr uint8_t kVideoCDItemChannel = 3;
constexpr uint8_t kSuperVideoCDItemChannel = 1;
constexpr uint8_t kVideoCDItemCoding = 0x3F;
constexpr uint8_t kSuperVideoCDItemCoding = 0x80;
constexpr uint8_t kVideoStream = 0xE0;
constexpr uint8_t kVideoCDStillStream = 0xE2;       // high-resolution still
constexpr uint8_t kSuperVideoCDStillStream = 0xE1;  // still picture
// With the data track this makes 99, the highest track number a CD can have.
constexpr uint32_t kMaxMovies = 98;

// The four subheader bytes are recorded twice, so the submode at offset 2 has its copy at offset 6
// and both must agree.
void SetSubmode(uint8_t* block, uint8_t submode) {
    block[2] = submode;
    block[6] = submode;
}

// A still's video stream is marked as a still-picture stream wherever its id follows a
// start-code prefix in the pack.
void MarkStillStream(uint8_t* piece, uint32_t bytes, uint8_t id) {
    // Starting at 3 keeps the look back at the prefix inside the piece. On a Video CD, 00 00 01 E0
    // becomes 00 00 01 E2.
    for (uint32_t i = 3; i < bytes; ++i)
        if (piece[i] == kVideoStream && piece[i - 3] == 0 && piece[i - 2] == 0 && piece[i - 1] == 1)
            piece[i] = id;
}

}  // namespace

// movies_ and plan_ view the vector in records_, not the caller's array. Members are initialised
// in declaration order, so records_ has to stay declared before both, and it must not be resized
// afterwards.
DPM_VCD_DataTrack::DPM_VCD_DataTrack(const char* title, bool sessionAtOnce, uint16_t n,
                                     const MPEG_TrackInfo* tracks, uint32_t volumeSize,
                                     bool videoCD, bool menus)
    : title_(title ? title : ""),
      sessionAtOnce_(sessionAtOnce),
      records_(tracks ? std::vector<MPEG_TrackInfo>(tracks, tracks + n)
                      : std::vector<MPEG_TrackInfo>()),
      movies_(records_),
      volumeSize_(volumeSize),
      videoCD_(videoCD),
      menus_(menus),
      plan_{videoCD ? DiscKind::kVideoCD : DiscKind::kSuperVideoCD, menus, movies_} {}

uint32_t DPM_VCD_DataTrack::DataTrackSectors(uint16_t n, bool menus, bool videoCD) {
    return vcd::DataTrackSectors(n, menus, videoCD);
}

// Leaves the object with no blocks, so a later NextBlocks reports zero delivered. Returning 0 lets
// PrepareAll pass the failure straight on.
uint32_t DPM_VCD_DataTrack::Fail(int error) {
    prepareError_ = error;
    track_ = {};
    totalBlocks_ = 0;
    return 0;
}

uint32_t DPM_VCD_DataTrack::PrepareAll(uint16_t* blockSize, DPM_ProgressProc, void*) {
    prepareError_ = 0;
    if (!blockSize || movies_.empty() || movies_.size() > kMaxMovies)
        return Fail(engine_error::kBadArgument);
    blockSize_ = sessionAtOnce_ ? kSessionAtOnceBlock : kTrackAtOnceBlock;
    *blockSize = static_cast<uint16_t>(blockSize_);
    totalBlocks_ = DataTrackSectors(static_cast<uint16_t>(movies_.size()), menus_, videoCD_);
    delivered_ = 0;
    int error = 0;
    try {
        // Zero filling matters beyond the first call: a repeated PrepareAll must not keep blocks
        // of the previous build, and gaps between structures are never written later.
        track_.assign(size_t{totalBlocks_} * blockSize_, 0);
        itemSectors_.assign(menus_ ? 2 * movies_.size() : 0, 0);
        error = BuildTrack();
    } catch (const std::bad_alloc&) {
        error = engine_error::kNoMemory;
    }
    return error ? Fail(error) : totalBlocks_;
}

int DPM_VCD_DataTrack::BuildTrack() {
    // Each block starts as an empty Form 2 sector; the writers below replace the submode of the
    // blocks they fill, and the gaps keep this one.
    for (uint32_t block = 0; block < totalBlocks_; ++block)
        SetSubmode(Sector(block), kSubmodeForm2);
    if (menus_) {
        if (const int error = writeSegmentData())
            return error;
        write_PSD_LOT_Data();
    }
    // Comes after the menu steps because the tree is given the still lengths and the size of the
    // play sequence.
    if (const int error = FillUpISO9660Data())
        return error;
    WriteControlFiles();
    return 0;
}

uint8_t* DPM_VCD_DataTrack::Sector(uint32_t block) {
    return track_.data() + size_t{block} * blockSize_;
}

// Pads the last block by leaving its zeroes in place and marks it as the end of the file. 5000
// bytes take three blocks holding 2048, 2048 and 904 bytes. Empty data still takes one block,
// which then carries the end bits.
void DPM_VCD_DataTrack::WriteForm1(uint32_t firstBlock, const uint8_t* data, uint32_t bytes) {
    const uint32_t blocks = std::max<uint32_t>(1, (bytes + kSectorData - 1) / kSectorData);
    for (uint32_t k = 0; k < blocks; ++k) {
        uint8_t* block = Sector(firstBlock + k);
        SetSubmode(block, k + 1 == blocks ? kSubmodeDataEnd : kSubmodeData);
        const uint32_t offset = k * kSectorData;
        if (offset < bytes)
            std::memcpy(block + kSubheaderBytes, data + offset,
                        std::min(kSectorData, bytes - offset));
    }
}

int DPM_VCD_DataTrack::writeSegmentData() {
    std::vector<uint8_t> stream;
    for (uint16_t movie = 0; movie < movies_.size(); ++movie)
        for (bool activated : {false, true}) {
            // The normal still comes first, so movie m owns items 2m and 2m + 1. The menu lists
            // refer to the stills by this numbering.
            if (const int error = prepareMenuMPEG(movie, activated, &stream))
                return error;
            WriteSegmentItem(2u * movie + (activated ? 1 : 0), stream);
        }
    return 0;
}

int DPM_VCD_DataTrack::generateRawData(uint16_t movie, bool activated) {
    canvas_ = DrawMenuStill({title_, movies_, plan_.kind}, movie, activated);
    return canvas_ ? 0 : -1;
}

int DPM_VCD_DataTrack::prepareMenuMPEG(uint16_t movie, bool activated,
                                       std::vector<uint8_t>* stream) {
    using platform::media::StillStatus;
    // The preset status covers a canvas that cannot be made: encoding is skipped and the failure
    // is reported as lack of memory.
    platform::media::EncodedStill still{StillStatus::kNoMemory, {}};
    if (generateRawData(movie, activated) == 0)
        still = EncodeMenuStill(*canvas_, plan_.kind);
    // An empty stream is refused even with a good status, since the menu lists would point at an
    // item without sectors. It is reported as an encoder failure.
    if (still.status == StillStatus::kOk && !still.stream.empty()) {
        *stream = std::move(still.stream);
        return 0;
    }
    engine::DiagLine("video cd: the %s menu still of movie %u cannot be made (%s)",
                     activated ? "activated" : "normal", movie + 1u,
                     still.status == StillStatus::kTooLarge   ? "larger than 150 sectors"
                     : still.status == StillStatus::kNoMemory ? "out of memory"
                                                              : "encoder failure");
    return still.status == StillStatus::kNoMemory ? engine_error::kNoMemory
                                                  : engine_error::kNothingToBurn;
}

// Splits the stream into one pack per sector and records the sector count for the file system.
// Items start 150 blocks apart whatever their length, so a longer one would run into the next
// item; the sectors a shorter one leaves over stay empty.
void DPM_VCD_DataTrack::WriteSegmentItem(uint32_t item, const std::vector<uint8_t>& stream) {
    const XaSubheader header{kItemFile, videoCD_ ? kVideoCDItemChannel : kSuperVideoCDItemChannel,
                             kSubmodeVideo,
                             videoCD_ ? kVideoCDItemCoding : kSuperVideoCDItemCoding};
    const uint32_t size = static_cast<uint32_t>(stream.size());
    const uint32_t sectors = (size + kStillPackBytes - 1) / kStillPackBytes;
    itemSectors_[item] = sectors;
    for (uint32_t k = 0; k < sectors; ++k) {
        uint8_t* block = Sector(ItemSector(item) + k);
        StartXaBlock(block, blockSize_, header);
        const uint32_t offset = k * kStillPackBytes;
        const uint32_t bytes = std::min<uint32_t>(kStillPackBytes, size - offset);
        std::memcpy(block + kSubheaderBytes, stream.data() + offset, bytes);
        MarkStillStream(block + kSubheaderBytes, bytes,
                        videoCD_ ? kVideoCDStillStream : kSuperVideoCDStillStream);
    }
}

void DPM_VCD_DataTrack::write_PSD_LOT_Data() {
    std::vector<uint8_t> lot(kLotBytes);
    WriteLot(lot.data());
    // The table's 32 blocks fill 152 to 183, right up to the play sequence at 184.
    WriteForm1(kLotSector, lot.data(), kLotBytes);
    const std::vector<uint8_t> psd = BuildPsd(static_cast<uint16_t>(movies_.size()));
    psdBytes_ = static_cast<uint32_t>(psd.size());
    // For 98 movies the sequence is 34896 bytes, or 18 blocks, which ends well before the first
    // still at block 225.
    WriteForm1(kPsdSector, psd.data(), psdBytes_);
}

int DPM_VCD_DataTrack::FillUpISO9660Data() {
    const std::unique_ptr<FS_Tree> tree =
        BuildDataTrackTree({title_, plan_, itemSectors_, psdBytes_});
    const IsoHeaders headers = MakeIsoHeaders(tree.get());
    if (headers.error)
        return headers.error;
    const uint32_t sectors = static_cast<uint32_t>(headers.bytes.size() / kSectorData);
    for (uint32_t k = 0; k < sectors; ++k) {
        uint8_t* block = Sector(kDescriptorSector + k);
        // The primary descriptor closes a record only; the sectors after it also carry the
        // end-of-file bit.
        SetSubmode(block, k == 0 ? kSubmodeDescriptor : kSubmodeDataEnd);
        std::memcpy(block + kSubheaderBytes, headers.bytes.data() + size_t{k} * kSectorData,
                    kSectorData);
    }
    // The primary descriptor's volume space counts the whole session, AV tracks included.
    uint8_t* pvd = Sector(kDescriptorSector) + kSubheaderBytes;
    // ISO 9660 stores this number in both byte orders, little-endian first. It is set after the
    // copy, which would otherwise overwrite it.
    byteorder::StoreLE32(pvd + 80, volumeSize_);
    byteorder::StoreBE32(pvd + 84, volumeSize_);
    return 0;
}

void DPM_VCD_DataTrack::WriteControlFiles() {
    uint8_t sector[kSectorData] = {};
    WriteInfo(sector, plan_, psdBytes_);
    WriteForm1(kInfoSector, sector, kSectorData);
    // WriteInfo's bytes must go before the buffer is reused, because WriteEntries leaves gaps
    // untouched.
    std::memset(sector, 0, sizeof sector);
    WriteEntries(sector, plan_);
    WriteForm1(kEntriesSector, sector, kSectorData);
    if (videoCD_)
        return;
    // Without menus the scan table starts at 152 and the track table at 201; two movies with menus
    // move them to 825 and 874.
    const uint32_t search = SearchSector(static_cast<uint16_t>(movies_.size()), menus_);
    std::vector<uint8_t> bytes(kSearchBytes, 0);
    WriteSearch(bytes.data(), plan_, kAvLeadIn);
    WriteForm1(search, bytes.data(), kSearchBytes);
    std::memset(sector, 0, sizeof sector);
    WriteTracks(sector, plan_);
    WriteForm1(search + kSearchSectors, sector, kSectorData);
}

int DPM_VCD_DataTrack::NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                                  uint32_t* blocksDelivered) {
    if (!buffer || !blocksDelivered || bufferBytes == 0)
        return engine_error::kBadArgument;
    *blocksDelivered = 0;
    // A non-empty track also means PrepareAll has set blockSize_, so the division below cannot be
    // by zero.
    if (track_.empty() || delivered_ >= totalBlocks_)
        return 0;
    // Whole blocks only: a buffer smaller than one block gets none, and the call still returns 0.
    const uint32_t count =
        std::min({blockCount, totalBlocks_ - delivered_, bufferBytes / blockSize_});
    std::memcpy(buffer, Sector(delivered_), size_t{count} * blockSize_);
    delivered_ += count;
    *blocksDelivered = count;
    return 0;
}
