// The start of an overwritable DVD rewritten for a session appended behind its used blocks.

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/DPMs/Hybrid/DPM_FS_Hybrid.h"
#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "Engine/DPMs/UDF/DPM_UDF.h"
#include "Engine/Device/DriveLookup.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/Rewritable/DVDRewritable.h"
#include "Engine/Rewritable/DiscStart.h"
#include "Platform/Drive/TransferSplit.h"

using namespace engine::rewritable;

namespace {

// One of these bits in a disc format means that the new session brings ISO 9660 descriptors to
// copy.
constexpr uint16_t kIsoParts = 0x0F00;
constexpr uint32_t kEccBlock = 16;
constexpr int16_t kNoPlan = -1;

// The low byte alone decides, so ISO bits may stand beside it: 0x0102 has an Apple volume and an
// ISO part, 0x0100 only the ISO part.
bool HasAppleVolume(uint32_t discFormat) {
    const uint32_t low = discFormat & 0xFF;
    return low == 1 || low == 2;
}

// The whole value is compared here, so a format that also has ISO bits set, such as 0x0110, does
// not count as UDF.
bool IsUdf(uint32_t discFormat) {
    return discFormat == 16 || discFormat == 32 || discFormat == 64;
}

// The new session's volume descriptors, sector 16 first: the hybrid's ISO part or the ISO
// 9660 generator's. Null when the track's producer has none.
const uint8_t* NewDescriptors(const myTrack& track, size_t* bytes) {
    // The same test that admits the partition map in Run picks the producer type, since a hybrid
    // keeps its ISO headers in a different class from the plain ISO generator.
    if (HasAppleVolume(track.discFormat)) {
        const auto* hybrid = dynamic_cast<const DPM_FS_Hybrid*>(track.producer.get());
        *bytes = hybrid != nullptr ? hybrid->GetISO9660HeaderSize() : 0;
        return hybrid != nullptr ? hybrid->GetISO9660AllHeaders() : nullptr;
    }
    const auto* iso = dynamic_cast<const DPM_FS_ISO9660*>(track.producer.get());
    *bytes = iso != nullptr ? iso->GetISO9660HeaderSize() : 0;
    return iso != nullptr ? iso->GetISO9660AllHeaders() : nullptr;
}

// GetAVDP reports success with 1, unlike the engine codes, where 0 is success. MakeDiscAnchor
// comes after it because the checksum must cover the bytes that are finally written.
std::optional<std::array<uint8_t, kSectorBytes>> NewAnchor(const myTrack& track) {
    const auto* udf = dynamic_cast<const DPM_UDF*>(track.producer.get());
    std::array<uint8_t, kSectorBytes> anchor{};
    if (udf == nullptr || udf->GetAVDP(anchor.data()) != 1)
        return std::nullopt;
    MakeDiscAnchor(anchor.data());
    return anchor;
}

// One rewrite for the plan's first session and its first track. Run reads the disc's first 32
// sectors and patches them in memory; the disc is written only after the patches have succeeded. A
// disc with the UDF kind gets the new anchor at sector 256 instead of a new start.
class HeaderRewrite {
  public:
    // The plan needs at least one session with at least one track, which updateDVDRWHeader checks
    // before it builds this object.
    HeaderRewrite(myBP_Pack& pack, deviceRef ref, MMC_SenseData* sense)
        : session_(pack.sessions.front()),
          track_(session_.tracks.front()),
          ref_(ref),
          sense_(sense) {
        // Without a writer entry for this drive both values stay 0: reads then do not set a write
        // speed afterwards.
        if (const BP_WriterRTInfo* writer = getWriterSharedData(&pack.shared, ref)) {
            speed_ = writer->actualBurnSpeed.load();
            profile_ = writer->mediaProfile;
        }
    }

    int16_t Run() {
        std::vector<uint8_t> start(kDiscStartBytes);
        if (int16_t rc = Read(0, kDiscStartSectors, start.data()))
            return rc;
        const uint32_t kinds = FirstSessionKinds(start.data());
        // No known file system means nothing to redirect, so the disc stays untouched and the call
        // succeeds.
        if (kinds == 0)
            return engine_error::kNone;
        // A partition over data without an HFS volume would lead a reader nowhere.
        if ((kinds & (kKindHfs | kKindAppleMap)) != 0 && HasAppleVolume(track_.discFormat))
            ExtendPartitionMap(start.data(), session_.startLBA, session_.blocks);
        if ((kinds & kKindIsoOnly) != 0 && (track_.discFormat & kIsoParts) != 0) {
            // A failure here returns before any write, so the old start of the disc stays readable
            // as it was.
            if (int16_t rc = ReplaceDescriptors(start.data()))
                return rc;
        }
        // A new session that is not UDF has no anchor to offer; the disc is left alone and the
        // call still succeeds.
        if ((kinds & kKindUdf) != 0)
            return IsUdf(track_.discFormat) ? WriteAnchor() : engine_error::kNone;
        // The 32 sectors go back as a whole, patched or not: exactly two ECC blocks from sector 0.
        return Write(0, kDiscStartSectors, start.data());
    }

  private:
    int16_t Read(uint32_t lba, uint32_t count, uint8_t* out) {
        // readDVDData raises the drive to its highest speed; handing over speed_ brings the burn
        // speed back before the write that follows.
        return readDVDData(ref_, lba, out, count, speed_, sense_);
    }
    // In writes no larger than the recorder takes at once; restricted overwrite takes whole
    // ECC blocks, so its writes stay whole ones.
    int16_t Write(uint32_t lba, uint32_t count, uint8_t* data) {
        uint32_t largest = engine::device::TransferLimit(ref_);
        // A transfer limit of 16 KB would cut the data into writes of 8 blocks. Raising it to
        // 32,768 bytes keeps all 16 blocks of an ECC block in one write.
        if (profile_ == media_profile::kDvdMinusRwOverwrite)
            largest = std::max<uint32_t>(largest, kEccBlock * kSectorBytes);
        for (const auto& chunk :
             platform::drive::SplitTransfer(lba, count, kSectorBytes, largest)) {
            if (int16_t rc = MMC_WriteSectors(ref_, chunk.firstBlock, data, kSectorBytes,
                                              static_cast<uint16_t>(chunk.blockCount), sense_))
                return rc;
            data += size_t{chunk.blockCount} * kSectorBytes;
        }
        return engine_error::kNone;
    }

    int16_t ReplaceDescriptors(uint8_t* start) {
        size_t bytes = 0;
        const uint8_t* descriptors = NewDescriptors(track_, &bytes);
        // Zero replaced sectors counts as failure too: the producer gave a buffer, but its first
        // sector is no volume descriptor or is incomplete.
        if (descriptors == nullptr || ReplaceVolumeDescriptors(start, descriptors, bytes) == 0) {
            engine::DiagLine("disc start: the new session has no volume descriptors");
            return engine_error::kBadArgument;
        }
        return engine_error::kNone;
    }

    // Restricted overwrite takes whole ECC blocks: the anchor's block is read and written.
    int16_t WriteAnchor() {
        // A first session that claims fewer blocks than it holds puts the new one in front of
        // the anchor: sector 256 is then the new session's own data.
        if (session_.startLBA <= kUdfAnchorSector) {
            engine::DiagLine("disc start: the session at %u holds the anchor sector",
                             session_.startLBA);
            return engine_error::kBadArgument;
        }
        const auto anchor = NewAnchor(track_);
        if (!anchor) {
            engine::DiagLine("disc start: the new session has no anchor");
            return engine_error::kBadArgument;
        }
        // Other media take the single sector, with no need to read its neighbours first.
        if (profile_ != media_profile::kDvdMinusRwOverwrite)
            return Write(kUdfAnchorSector, 1, const_cast<uint8_t*>(anchor->data()));
        std::vector<uint8_t> block(kEccBlock * kSectorBytes);
        if (int16_t rc = Read(kUdfAnchorSector, kEccBlock, block.data()))
            return rc;
        // Sector 256 is a multiple of 16, so the anchor is the first sector of its ECC block.
        // Sectors 257 to 271 go back as they were read.
        std::memcpy(block.data(), anchor->data(), kSectorBytes);
        return Write(kUdfAnchorSector, kEccBlock, block.data());
    }

    // Both references point into the plan, which must outlive this object. track_ is initialised
    // from session_, so session_ has to be declared first.
    const mySession& session_;
    const myTrack& track_;
    deviceRef ref_;
    MMC_SenseData* sense_;
    uint16_t speed_ = 0;
    uint16_t profile_ = 0;
};

}  // namespace

int16_t updateDVDRWHeader(BPRef handle, deviceRef ref, MMC_SenseData* sense) {
    // These checks make the front() calls in the constructor valid.
    myBP_Pack* pack = getValidBP_Pack(handle);
    if (pack == nullptr || pack->sessions.empty() || pack->sessions.front().tracks.empty())
        return kNoPlan;
    return HeaderRewrite(*pack, ref, sense).Run();
}
