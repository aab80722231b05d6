/*
 * Answers a query for a drive's device path and its medium: a CD yields its full TOC, a DVD its
 * used size in 2048-byte blocks. A drive with a transport is asked by SCSI commands under its
 * command lock, and the current profile, read first, picks the branch. A drive without a transport
 * is described through its block node instead. Both DVD routes wrap their block reads in a
 * MediumReader for the used-space scan and report the smaller of that result and the medium's
 * size.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/EngineErrors.h"
#include "Engine/Device/CommandOutcome.h"
#include "Engine/Device/DeviceLayerState.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/Device/UsedSpaceScan.h"
#include "Platform/Drive/TransferSplit.h"

using namespace engine::device;

namespace {

constexpr uint32_t kTimeoutMs = 30'000;
constexpr size_t kMinPathSize = 12;
constexpr uint32_t kDvdBlockBytes = 2048;
constexpr uint8_t kUnitAttention = 0x06;

// Unqualified calls in this file reach this test, which takes 08h to 0Ah;
// media_profile::IsCdProfile also takes 01h to 07h and 0Bh to 0Fh.
bool IsCdProfile(uint16_t profile) {
    return profile >= 0x08 && profile <= 0x0A;
}

// One command on a record whose command lock the caller holds.
bool Ask(DriveRecord& record, const uint8_t* cdb, uint8_t length, uint8_t* buffer, uint32_t size,
         platform::drive::CommandResult* out = nullptr) {
    auto result = RunOnTransport(record, cdb, length, buffer, size, DC_DataFromDrive, kTimeoutMs);
    if (out != nullptr)
        *out = result;
    return result.kind == platform::drive::ResultKind::Good;
}

// The current profile; 0 without a medium. A pending unit attention is answered once.
uint16_t CurrentProfile(DriveRecord& record) {
    // GET CONFIGURATION limited to current features, with room for the 8-byte header alone; its
    // last two bytes hold the current profile.
    uint8_t cdb[10] = {0x46, 0x01, 0, 0, 0, 0, 0, 0, 8, 0};
    uint8_t header[8] = {};
    platform::drive::CommandResult result;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (Ask(record, cdb, sizeof cdb, header, sizeof header, &result))
            return result.transferred >= 8 ? byteorder::LoadBE16(header + 6) : 0;
        // Only a unit attention is worth the second attempt, since reporting it clears it. Any
        // other failure, or a second unit attention, counts as no medium.
        if (result.senseKey != kUnitAttention)
            break;
    }
    return 0;
}

// READ TOC format 2 in MSF form, header included.
std::vector<uint8_t> ReadFullToc(DriveRecord& record) {
    // Asks for 4 bytes first, just to learn the length. The command is then repeated with a buffer
    // of the full size.
    uint8_t cdb[10] = {0x43, 0x02, 0x02, 0, 0, 0, 0, 0, 4, 0};
    uint8_t header[4] = {};
    if (!Ask(record, cdb, sizeof cdb, header, sizeof header))
        return {};
    // The length field does not count its own two bytes, hence the 2 added. The cap keeps the sum
    // within the 16-bit allocation length of the CDB.
    const uint32_t length = std::min<uint32_t>(byteorder::LoadBE16(header) + 2u, 0xFFFF);
    std::vector<uint8_t> toc(length);
    byteorder::StoreBE16(cdb + 7, static_cast<uint16_t>(length));
    platform::drive::CommandResult result;
    if (!Ask(record, cdb, sizeof cdb, toc.data(), length, &result))
        return {};
    // A drive may send less than it announced; the cut keeps the zero filling from passing as TOC
    // entries.
    toc.resize(std::min<uint32_t>(result.transferred, length));
    return toc;
}

// Medium size in 2048-byte blocks from READ CAPACITY.
uint64_t CapacityBlocks(DriveRecord& record) {
    uint8_t cdb[10] = {0x25};
    uint8_t answer[8] = {};
    platform::drive::CommandResult result;
    if (!Ask(record, cdb, sizeof cdb, answer, sizeof answer, &result) || result.transferred < 8)
        return 0;
    // READ CAPACITY names the last block, not the count. Adding 1 in 64 bits keeps FFFFFFFFh from
    // wrapping to 0.
    const uint64_t blocks = uint64_t{byteorder::LoadBE32(answer)} + 1;
    return blocks * byteorder::LoadBE32(answer + 4) / kDvdBlockBytes;
}

// Reads whole 2048-byte blocks with READ(10), no more per command than the drive moves.
bool ReadBlocks(DriveRecord& record, uint32_t lba, uint32_t count, uint8_t* out) {
    // READ(10) counts blocks in 16 bits, so a chunk stays at or below 65535 blocks even if the
    // transport could move more.
    const uint32_t max =
        std::min<uint32_t>(record.transport->MaxTransferBytes(), 0xFFFF * kDvdBlockBytes);
    for (const auto& chunk : platform::drive::SplitTransfer(lba, count, kDvdBlockBytes, max)) {
        uint8_t cdb[10] = {0x28};
        byteorder::StoreBE32(cdb + 2, chunk.firstBlock);
        byteorder::StoreBE16(cdb + 7, static_cast<uint16_t>(chunk.blockCount));
        const uint32_t bytes = chunk.blockCount * kDvdBlockBytes;
        platform::drive::CommandResult result;
        // A short transfer counts as a failure, so true means that every requested byte of the
        // buffer was filled.
        if (!Ask(record, cdb, sizeof cdb, out, bytes, &result) || result.transferred != bytes)
            return false;
        out += bytes;
    }
    return true;
}

// The reader keeps a reference to the record, so it must not outlive the record or be used after
// the command lock is released.
MediumReader ReaderOf(DriveRecord& record) {
    return ReaderOverBlocks([&record](uint32_t lba, uint32_t count, uint8_t* out) {
        return ReadBlocks(record, lba, count, out);
    });
}

// Linux has one node per drive, with or without a medium, and no raw variant.
bool FillPath(const DriveRecord& record, char* path, uint16_t pathSize) {
    const std::string& node = record.identity.devicePath;
    // A node name as long as the buffer is refused because its terminating zero would not fit: 12
    // characters need a pathSize of at least 13.
    if (path == nullptr || pathSize < kMinPathSize || node.empty() || node.size() >= pathSize)
        return false;
    std::memcpy(path, node.c_str(), node.size() + 1);
    return true;
}

// Hands out a malloc copy that the receiver has to free. With no bytes or no memory the outputs
// keep the null and 0 set at the start of the query.
void GiveToc(const std::vector<uint8_t>& bytes, uint8_t** toc, int* tocLength) {
    if (bytes.empty())
        return;
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
    if (copy == nullptr)
        return;
    std::memcpy(copy, bytes.data(), bytes.size());
    *toc = copy;
    *tocLength = static_cast<int>(bytes.size());
}

// A DVD's blocks: its size, lowered to what its file systems use.
uint32_t DvdBlocks(uint64_t sizeBlocks, const MediumReader& reader) {
    // A scan result of 0 wins the minimum, so a DVD with no recognised file system reports 0
    // blocks and not its full size.
    return static_cast<uint32_t>(
        std::min({sizeBlocks, uint64_t{UsedBlocksOnMedium(reader)}, uint64_t{UINT32_MAX}}));
}

// A drive that takes no commands: what its block driver knows of the medium.
void DescribePlainReaderMedium(const DriveRecord& record, uint8_t** toc, int* tocLength, char* path,
                               uint16_t pathSize, uint32_t* dvdBlocks) {
    // The path is filled before the node is opened, so the caller gets it even when opening fails.
    const bool havePath = FillPath(record, path, pathSize);
    const auto node = OpenMediumNode(record);
    if (node == nullptr)
        return;
    const platform::drive::MediumKind kind = node->Kind();
    if (kind == platform::drive::MediumKind::Cd && toc != nullptr && tocLength != nullptr) {
        GiveToc(node->FullToc(), toc, tocLength);
    } else if (kind == platform::drive::MediumKind::Dvd && dvdBlocks != nullptr && havePath) {
        *dvdBlocks = DvdBlocks(node->SizeBytes() / kDvdBlockBytes,
                               ReaderOverBlocks([&node](uint32_t lba, uint32_t n, uint8_t* out) {
                                   return node->ReadBlocks(lba, n, out);
                               }));
    }
}

}  // namespace

// Failed reads of the medium still return kNone; the outputs tell what was found. dvdBlocks is not
// reset here and is written only when a DVD is measured, so the caller must set it beforehand.
int16_t DC_MacX_GetTOCnBSDPath(deviceRef ref, uint8_t** toc, int* tocLength, char* path,
                               uint16_t pathSize, bool /*raw*/, uint32_t* dvdBlocks) {
    if (toc != nullptr)
        *toc = nullptr;
    if (tocLength != nullptr)
        *tocLength = 0;
    if (path != nullptr && pathSize > 0)
        path[0] = '\0';
    DriveRecordPtr record = FindDrive(ref);
    if (record == nullptr)
        return engine_error::kNoSuchDrive;
    if (record->transport == nullptr) {
        if (HoldsMedium(*record))
            DescribePlainReaderMedium(*record, toc, tocLength, path, pathSize, dvdBlocks);
        return engine_error::kNone;
    }
    // Taken before the locked flag is read and held to the end, because each helper below sends
    // its commands on the assumption that the lock is held.
    std::lock_guard<std::mutex> guard(record->commandLock);
    // Held for a burn: a window's disc query must not slip reads between the writer's commands.
    if (record->locked)
        return kQuerySendItYourself;
    const uint16_t profile = CurrentProfile(*record);
    // Without a medium the path stays empty too, as it is filled only after this test.
    if (profile == 0)
        return engine_error::kNone;
    const bool havePath = FillPath(*record, path, pathSize);
    if (IsCdProfile(profile) && toc != nullptr && tocLength != nullptr) {
        GiveToc(ReadFullToc(*record), toc, tocLength);
    } else if (media_profile::IsDvdProfile(profile) && dvdBlocks != nullptr && havePath) {
        *dvdBlocks = DvdBlocks(CapacityBlocks(*record), ReaderOf(*record));
    }
    return engine_error::kNone;
}
