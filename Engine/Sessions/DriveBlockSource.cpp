/*
 * Fills the caller's buffer with 2048-byte blocks from a drive, one transfer after another, each
 * no larger than the drive accepts. The media kind is asked once through IsDvdMedia and handed to
 * the constructor, so the reads do not query it again.
 */
#include "Engine/Sessions/DriveBlockSource.h"

#include <cstring>

#include "Base/ByteOrder.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/Device/DriveLookup.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/MMC/CommandBlock.h"
#include "Engine/MMC/MMCCommands.h"
#include "Platform/Drive/TransferSplit.h"

namespace engine::sessions {

namespace {

constexpr uint16_t kConfigurationBytes = 1024;
constexpr uint8_t kReadCdMode1 = 0x08;
constexpr uint8_t kReadCdMode2Form1 = 0x10;
constexpr uint8_t kReadCdUserData = 0x10;

}  // namespace

bool IsDvdMedia(deviceRef ref) {
    uint8_t answer[kConfigurationBytes] = {};
    int16_t rc = DC_MacX_GetConfiguration(ref, 0, 0, answer, sizeof answer, nullptr);
    // Just this result leads on to the plain MMC command; another failure stands and reads as no
    // DVD.
    if (rc == kQuerySendItYourself)
        rc = MMC_GetConfiguration(ref, 0, 0, answer, sizeof answer, nullptr);
    return rc == 0 && media_profile::IsDvdProfile(byteorder::LoadBE16(answer + 6));
}

bool DriveBlockSource::Read(uint32_t lba, uint32_t count, uint8_t* out) {
    // The cap is 8192 blocks (16 MiB / 2048), which also keeps the byte count below within 32
    // bits.
    if (count == 0 || count > kMaxAreaBytes / kBlockBytes)
        return false;
    const uint32_t bytes = count * kBlockBytes;
    // A short answer must not leave stale bytes behind.
    std::memset(out, 0, bytes);
    // No read larger than the drive takes at once.
    for (const auto& chunk : platform::drive::SplitTransfer(lba, count, kBlockBytes,
                                                            engine::device::TransferLimit(ref_))) {
        const uint32_t chunkBytes = chunk.blockCount * kBlockBytes;
        MMC_SenseData sense{};
        int16_t rc = 0;
        if (dvd_) {
            rc = mmc::Read12(ref_, chunk.firstBlock, chunk.blockCount, out, chunkBytes, &sense,
                             mmc::Timeouts::kShort);
        } else {
            // A data mode other than 1 is read as mode 2 form 1, whose user data is 2048 bytes as
            // well.
            const uint8_t type = dataMode_ == 1 ? kReadCdMode1 : kReadCdMode2Form1;
            rc = MMC_ReadCD(ref_, type, kReadCdUserData, chunk.firstBlock, chunk.blockCount, out,
                            chunkBytes, &sense);
        }
        // Sense data fails the read even when the call returned 0.
        if (rc != 0 || sense.key != 0 || sense.code != 0)
            return false;
        out += chunkBytes;
    }
    return true;
}

}  // namespace engine::sessions
