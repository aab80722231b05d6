/*
 * Turns a UDIF image into a plain disk file and hands out its path only after checking it.
 * DecodeUdifImage leads: it turns away chunk types that cannot be expanded, checks the stored
 * data's CRC32, obtains a temporary path for the full disk size and runs the tool through Expand.
 * VerifyDecodedDisk then compares the size and passes the open file to VerifyPartitions for the
 * partition and master checksums. The first step that fails sets the cause and ends the work, so
 * the tool runs only once the earlier tests have passed.
 */
#include "GUI/DiskImage/ImageDecoder.h"

#include <QFile>
#include <QFileInfo>

#include <vector>

#include "Base/Diagnostics.h"
#include "GUI/DiskImage/ImageFile.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Tasks/Task.h"

namespace gui::diskimage {
namespace {

// A tool that did not start and one that exits with an error count the same. An exit status of 0
// is not taken as proof of a good disk; the caller still checks the output.
bool Expand(const QString& imagePath, const QString& diskPath) {
    // Absolute paths begin with '/', so neither can be read as an option.
    const QStringList argv{QStringLiteral("dmg2img"), QStringLiteral("-s"),
                           QStringLiteral("-i"),      QFileInfo(imagePath).absoluteFilePath(),
                           QStringLiteral("-o"),      QFileInfo(diskPath).absoluteFilePath()};
    const platform::kit::Task::Result run = platform::kit::Task::run(argv);
    if (!run.started || run.exitStatus != 0) {
        engine::DiagLine("disk image: dmg2img could not decode %s (status %d)",
                         qPrintable(imagePath), run.exitStatus);
        return false;
    }
    return true;
}

// The master checksum is computed from the partitions' CRC32s in table order, so each one is
// computed and kept even where the partition carries no CRC32 of its own.
DiskImageFailure VerifyPartitions(const ImageFile& disk, const UdifImage& image) {
    std::vector<uint32_t> crcs;
    for (const UdifPartition& partition : image.partitions) {
        const auto crc =
            disk.crc32(partition.firstSector * kSectorBytes, partition.sectorCount * kSectorBytes);
        // The decoded disk does not hold the whole range, or it could not be read; that is a bad
        // decode, not a wrong checksum.
        if (!crc)
            return DiskImageFailure::kDecoderFailed;
        if (IsCrc32(partition.checksum, "partition") && *crc != partition.checksum.crc) {
            engine::DiagLine("disk image: a partition's CRC32 does not match its decoded data");
            return DiskImageFailure::kChecksumMismatch;
        }
        crcs.push_back(*crc);
    }
    if (IsCrc32(image.masterChecksum, "master") && MasterCrc32(crcs) != image.masterChecksum.crc) {
        engine::DiagLine("disk image: the master CRC32 does not match the decoded data");
        return DiskImageFailure::kChecksumMismatch;
    }
    return DiskImageFailure::kNone;
}

}  // namespace

// An unknown type gives false just as "none" does, so callers pass over it instead of failing the
// image.
bool IsCrc32(const UdifChecksum& checksum, const char* what) {
    if (checksum.type != kChecksumNone && checksum.type != kChecksumCrc32)
        engine::DiagLine("disk image: %s checksum of unknown type %u is not checked", what,
                         checksum.type);
    return checksum.type == kChecksumCrc32;
}

bool VerifyDataFork(const QString& imagePath, const UdifImage& image) {
    if (!IsCrc32(image.dataForkChecksum, "data fork"))
        return true;
    const auto crc = ImageFile(imagePath).crc32(image.dataForkOffset, image.dataForkLength);
    // A range that cannot be read in full gives no CRC and counts as a mismatch.
    if (crc && *crc == image.dataForkChecksum.crc)
        return true;
    engine::DiagLine("disk image: the data fork of %s does not match its CRC32",
                     qPrintable(imagePath));
    return false;
}

DiskImageFailure VerifyDecodedDisk(const QString& diskPath, const UdifImage& image) {
    const ImageFile disk(diskPath);
    const auto size = disk.size();
    // The size must match exactly: 204,800 sectors of 512 bytes must give 104,857,600 bytes. A
    // file that cannot be opened fails here too and is logged with size -1.
    if (!size || *size != image.sectorCount * kSectorBytes) {
        engine::DiagLine("disk image: the decoded disk has %lld bytes, not %llu",
                         size ? static_cast<long long>(*size) : -1LL,
                         static_cast<unsigned long long>(image.sectorCount * kSectorBytes));
        return DiskImageFailure::kDecoderFailed;
    }
    return VerifyPartitions(disk, image);
}

// `failure` must not be null, as it is written first; `temp` may be null, which is reported as
// having no room.
QString DecodeUdifImage(const QString& imagePath, const UdifImage& image, TempFolderMgr* temp,
                        DiskImageFailure* failure) {
    *failure = DiskImageFailure::kNone;
    if (image.undecodableChunk) {
        engine::DiagLine("disk image: %s holds chunks of type 0x%08x, which cannot be decoded",
                         qPrintable(imagePath), *image.undecodableChunk);
        *failure = DiskImageFailure::kUndecodable;
        return {};
    }
    if (!VerifyDataFork(imagePath, image)) {
        *failure = DiskImageFailure::kChecksumMismatch;
        return {};
    }
    const QString disk =
        temp ? temp->getTempFilePathBySizeDesiredName(image.sectorCount * kSectorBytes) : QString();
    if (disk.isEmpty()) {
        engine::DiagLine("disk image: no temporary room for the decoded %s", qPrintable(imagePath));
        *failure = DiskImageFailure::kNoTemporaryRoom;
        return {};
    }
    *failure =
        Expand(imagePath, disk) ? VerifyDecodedDisk(disk, image) : DiskImageFailure::kDecoderFailed;
    if (*failure == DiskImageFailure::kNone)
        return disk;
    // Removes partial or wrong output, so a path that is returned belongs to a disk that passed
    // the checks.
    QFile::remove(disk);
    return {};
}

}  // namespace gui::diskimage
