/*
 * Reads whole sectors by path through one of three sources with a common contract: Read returns
 * the bytes obtained from the start of the run, and 0 for a sector size the source cannot serve.
 * Open picks the source once, trying a drive's own commands for raw sectors, then a plain-reader
 * medium, then an ordinary file, and hands ownership to the caller.
 */
#include "Engine/DPMs/Tracks/TrackSectorSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Base/OutsideFile.h"
#include "Base/UniqueFd.h"
#include "Engine/DPMs/Tracks/DriveBlockReads.h"
#include "Engine/Device/DriveLookup.h"

namespace {

constexpr uint32_t kRawSector = 2352;
constexpr uint32_t kBlock = 2048;

class FileSectors final : public TrackSectorSource {
  public:
    explicit FileSectors(platform::UniqueFd fd) : fd_(std::move(fd)) {}

    uint64_t Read(uint64_t first, uint32_t count, uint32_t sectorBytes, uint8_t* out) override {
        const uint64_t bytes = uint64_t{count} * sectorBytes;
        // The zero test comes first because the limit is found by division; dividing also avoids
        // computing first * sectorBytes before it is known to fit a signed file offset.
        if (sectorBytes == 0 || first > (uint64_t{INT64_MAX} - bytes) / sectorBytes)
            return 0;
        uint64_t done = 0;
        while (done < bytes) {
            const ssize_t n = ::pread(fd_.Get(), out + done, bytes - done,
                                      static_cast<off_t>(first * sectorBytes + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<uint64_t>(n);
        }
        return done;
    }

  private:
    platform::UniqueFd fd_;
};

// Sync, header, sub-header, user data and EDC/ECC of any kind of sector.
class DriveSectors final : public TrackSectorSource {
  public:
    explicit DriveSectors(deviceRef ref) : ref_(ref) {}

    uint64_t Read(uint64_t first, uint32_t count, uint32_t sectorBytes, uint8_t* out) override {
        if (sectorBytes != kRawSector || first + count > UINT32_MAX)
            return 0;
        const DriveReadCommand command{false, 0x00, 0xF8, kRawSector};
        uint32_t blocks = 0;
        // The result code is dropped because blocks already tells how far the read got. It counts
        // completed transfers, so a failed one adds none of its blocks.
        ReadDriveBlocks(ref_, command, static_cast<uint32_t>(first), count, out, nullptr, &blocks);
        return uint64_t{blocks} * kRawSector;
    }

  private:
    deviceRef ref_;
};

// A drive that takes no commands: sectors as its block driver reads them, raw or as 2048-byte
// blocks.
class MediumSectors final : public TrackSectorSource {
  public:
    explicit MediumSectors(std::unique_ptr<platform::drive::MediumNode> node)
        : node_(std::move(node)) {}

    uint64_t Read(uint64_t first, uint32_t count, uint32_t sectorBytes, uint8_t* out) override {
        if (first + count > UINT32_MAX)
            return 0;
        const auto lba = static_cast<uint32_t>(first);
        if (sectorBytes == kRawSector)
            return uint64_t{node_->ReadRawSectors(lba, count, out)} * kRawSector;
        if (sectorBytes != kBlock)
            return 0;
        // The whole run is tried in one call first. If the block at index 5 of 16 cannot be read,
        // the loop below repeats the run singly and 5 * 2048 = 10240 bytes are returned.
        if (node_->ReadBlocks(lba, count, out))
            return uint64_t{count} * kBlock;
        uint32_t done = 0;  // up to the first block that cannot be read
        while (done < count && node_->ReadBlocks(lba + done, 1, out + size_t{done} * kBlock))
            ++done;
        return uint64_t{done} * kBlock;
    }

  private:
    std::unique_ptr<platform::drive::MediumNode> node_;
};

}  // namespace

std::unique_ptr<TrackSectorSource> TrackSectorSource::Open(const char* path, bool raw) {
    if (path == nullptr)
        return nullptr;
    // Only raw requests go to the drive's commands, as DriveSectors serves nothing but 2352-byte
    // sectors; when no drive matches, the path falls through to the other sources.
    if (raw) {
        const deviceRef drive = engine::device::RefOfDevicePath(path);
        if (drive != kNoDeviceRef)
            return std::make_unique<DriveSectors>(drive);
    }
    if (auto node = engine::device::OpenPlainReaderMedium(path))
        return std::make_unique<MediumSectors>(std::move(node));
    // Devices were taken above; anything else but a regular file is no image.
    platform::OutsideFile file = platform::OpenOutsideFile(path);
    if (!file.IsOpen())
        return nullptr;
    return std::make_unique<FileSectors>(std::move(file.fd));
}
