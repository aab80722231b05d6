/*
 * Prepares a disk image file to be read as the source of a copy. The constructor settles whether
 * the image counts as encrypted; prepareAndVerify then runs setupDMGInfo, which tells UDIF from
 * plain images, and has a UDIF image decoded into a temporary file. mountDMG publishes that file's
 * path for rawDiskPath, while a plain image is read in place. The block count and the disc
 * information rest on the sector count that setupDMGInfo stores, so it must succeed first. A
 * refused check leaves its cause in m_failure and, for plain images, in the refusal code and text.
 */
#include "GUI/DiskImage/PYQ_DMGFileHandler.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <limits>

#include "Base/Diagnostics.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/DiskImage/ImageDecoder.h"
#include "GUI/DiskImage/ImageFile.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

namespace {

using namespace gui::diskimage;

constexpr uint64_t kQuickCheckBytes = 10485760;
// Four 512-byte sectors make one 2048-byte disc block.
constexpr uint32_t kSectorsPerBlock = 4;
constexpr uint64_t kBlockBytes = kSectorsPerBlock * kSectorBytes;
constexpr uint8_t kDiscComplete = 1;
constexpr uint8_t kPlainImageMedia = kGdtMediaDataImage;
constexpr uint16_t kModeOne = 8;
// Far beyond any line a reader gives.
constexpr size_t kReasonBytes = 1024;

// Only a trailer in the wrong place or a cut property list points to a file that was shortened or
// extended. Errors not named here count as damage.
DiskImageFailure FailureOf(UdifError error) {
    switch (error) {
        case UdifError::kNone:
            return DiskImageFailure::kNone;
        case UdifError::kMisplacedTrailer:
        case UdifError::kCutInPropertyList:
            return DiskImageFailure::kCutOrExtended;
        case UdifError::kUnreadable:
            return DiskImageFailure::kUnreadable;
        default:
            return DiskImageFailure::kDamaged;
    }
}

}  // namespace

PYQ_DMGFileHandler::PYQ_DMGFileHandler(const QString& path) : m_filePath(path) {
    // isToast2048File must run before m_scrambled is read, because the probe inside it sets that
    // field. A scrambled toast image is then treated as encrypted, which makes setupDMGInfo and
    // mountDMG refuse it.
    if (isToastFile())
        m_encrypted = isToast2048File() ? false : m_scrambled;
    else
        m_encrypted = checkDMGEncryption();
}

PYQ_DMGFileHandler::~PYQ_DMGFileHandler() {
    DropDecodedDisk();
}

bool PYQ_DMGFileHandler::isToastFile() const {
    return QFileInfo(m_filePath).suffix().toLower() == QLatin1String("toast");
}

bool PYQ_DMGFileHandler::isToast2048File() {
    const ToastSectors sectors = ProbeToastSectors(m_filePath);
    if (sectors.scrambled)
        m_scrambled = true;
    return sectors.is2048;
}

bool PYQ_DMGFileHandler::checkDMGEncryption() const {
    return HasEncryptionMark(m_filePath);
}

// The passphrase is not used. For an image that is not encrypted this is simply setupDMGInfo.
bool PYQ_DMGFileHandler::setPassword(const QString& passPhrase) {
    Q_UNUSED(passPhrase);
    if (m_encrypted) {
        engine::DiagLine("disk image: encrypted images are not supported");
        return false;
    }
    return setupDMGInfo();
}

// Goes by the size of the file itself, not of the decoded disk; exactly 10,485,760 bytes does not
// yet count as long.
bool PYQ_DMGFileHandler::needTimeToVerify() const {
    const auto size = OwnFileSize(m_filePath);
    return size && *size > kQuickCheckBytes;
}

// May be called again, so the results of the last query are reset first. m_failure starts as
// kUnreadable and stays so on early returns that set no closer cause. An encrypted image leaves
// before the reset and keeps the old values.
bool PYQ_DMGFileHandler::setupDMGInfo() {
    if (m_filePath.isEmpty() || m_encrypted)
        return false;
    m_hasChecksum = false;
    m_failure = DiskImageFailure::kUnreadable;
    m_refusalReason.clear();
    m_refusalCode = 0;
    const ImageFile file(m_filePath);
    const auto size = file.size();
    if (!size)
        return false;
    // Holds a reference to `file`, so it must not be used after this call returns.
    const ReadRange readRange = [&file](uint64_t offset, uint64_t length) {
        return file.read(offset, length);
    };
    const UdifReadResult read = ReadUdifImage(*size, readRange);
    if (read.error == UdifError::kNoTrailer) {
        // A UDIF image with bytes after it would be copied as its compressed container.
        if (const auto image = FindUdifImageBeforeEnd(*size, readRange)) {
            engine::DiagLine(
                "disk image: %s is a UDIF image of %llu bytes with %llu bytes after it",
                qPrintable(m_filePath), static_cast<unsigned long long>(*image),
                static_cast<unsigned long long>(*size - *image));
            m_failure = DiskImageFailure::kCutOrExtended;
            return false;
        }
        // A plain master image: the file is the disk, judged by the rule every copy source
        // of this kind meets.
        if (!TakePlainImage())
            return false;
        const uint64_t sectors = *size / kSectorBytes;
        // The sector count is kept in 32 bits; a plain image of 2 TiB or more is refused, with
        // kUnreadable still set.
        if (sectors > std::numeric_limits<uint32_t>::max())
            return false;
        m_totalSectors = static_cast<uint32_t>(sectors);
        m_bDVDCDISO = true;
        // Without this, prepareAndVerify would go on to decode the UDIF image found by an earlier
        // query.
        m_udif.reset();
        m_failure = DiskImageFailure::kNone;
        return true;
    }
    if (read.error != UdifError::kNone) {
        engine::DiagLine("disk image: %s is not a usable UDIF image: it holds %s",
                         qPrintable(m_filePath), UdifErrorText(read.error));
        m_failure = FailureOf(read.error);
        return false;
    }
    m_udif = read.image;
    // What the last query found counts: a file that became UDIF is no longer read in place.
    m_bDVDCDISO = false;
    m_totalSectors = static_cast<uint32_t>(read.image.sectorCount);
    // Both are judged, so that each unknown kind is logged.
    const bool dataFork = IsCrc32(read.image.dataForkChecksum, "data fork");
    const bool master = IsCrc32(read.image.masterChecksum, "master");
    // Partition checksums alone do not set this, though VerifyDecodedDisk still checks them.
    m_hasChecksum = dataFork || master;
    m_failure = DiskImageFailure::kNone;
    return true;
}

// Asks the engine for a verdict: 0 accepts the image, and any other code is kept with its text. On
// success m_failure is left to the caller.
bool PYQ_DMGFileHandler::TakePlainImage() {
    char reason[kReasonBytes];
    GDT_DiscInfo* info = nullptr;
    m_refusalCode = GDT_CheckCopySourceImage(platform::kit::nativePath(m_filePath).constData(),
                                             kGdtImageData, &info, reason, sizeof reason);
    // Only the verdict matters, so the disc information is released at once; free accepts the null
    // left when none was made.
    std::free(info);
    if (m_refusalCode == 0)
        return true;
    m_refusalReason = QString::fromUtf8(reason);
    const auto size = OwnFileSize(m_filePath);
    // Finds a closer cause for the refusal: 5,000 bytes leave 904 over after two 2048-byte blocks,
    // which gives kPartBlock.
    m_failure = size && *size % kBlockBytes != 0 ? DiskImageFailure::kPartBlock
                                                 : DiskImageFailure::kUnreadable;
    return false;
}

bool PYQ_DMGFileHandler::prepareAndVerify() {
    if (m_filePath.isEmpty() || !setupDMGInfo())
        return false;
    // A plain image needs no decoding, and a disk decoded by an earlier call is used again. The
    // query above still runs each time.
    if (!m_udif || !m_decodedPath.isEmpty())
        return true;
    m_decodedPath = DecodeUdifImage(m_filePath, *m_udif, gui::tmpFolderMgr.get(), &m_failure);
    return !m_decodedPath.isEmpty();
}

// A quick look before use, in case the temporary file has gone or changed size since it was
// decoded; the checksums are not computed again.
bool PYQ_DMGFileHandler::HasRightSize(const QString& disk) const {
    const auto size = OwnFileSize(disk);
    return size && m_udif && *size == m_udif->sectorCount * kSectorBytes;
}

// Nothing is attached to the system: mounting means making the decoded file's path available
// through rawDiskPath. `mount` has no effect, and a plain image succeeds at once.
bool PYQ_DMGFileHandler::mountDMG(bool mount) {
    Q_UNUSED(mount);
    if (m_filePath.isEmpty() || m_encrypted)
        return false;
    if (m_bDVDCDISO)
        return true;
    if (m_decodedPath.isEmpty() || !HasRightSize(m_decodedPath)) {
        engine::DiagLine("disk image: %s has no checked decoded disk", qPrintable(m_filePath));
        return false;
    }
    m_rawDiskPath = m_decodedPath;
    return true;
}

// Withdraws only the published path. The decoded file stays, so mountDMG can offer it again. For a
// plain image no path was published and the result is false.
bool PYQ_DMGFileHandler::unmountDMG() {
    if (m_rawDiskPath.isEmpty())
        return false;
    m_rawDiskPath.clear();
    return true;
}

bool PYQ_DMGFileHandler::ejectVolume(const QString& devicePath) {
    if (devicePath.isEmpty())
        return false;
    // Never a file of the user's: only what a check decoded into a temporary folder.
    if (!gui::tmpFolderMgr || !gui::tmpFolderMgr->isInsideTempFolder(devicePath)) {
        engine::DiagLine("disk image: %s is not a decoded disk", qPrintable(devicePath));
        return false;
    }
    return QFile::remove(devicePath);
}

// Clears both paths even if the file could not be removed, so a later mountDMG fails instead of
// offering a disk that has been dropped.
void PYQ_DMGFileHandler::DropDecodedDisk() {
    if (!m_decodedPath.isEmpty())
        ejectVolume(m_decodedPath);
    m_decodedPath.clear();
    m_rawDiskPath.clear();
}

uint32_t PYQ_DMGFileHandler::totalBlocks() const {
    // Rounds up so that a last partial block counts: 10 sectors give (10 + 3) / 4 = 3 blocks. The
    // sum is taken in 64 bits, as adding 3 near the 32-bit limit would wrap.
    return static_cast<uint32_t>((uint64_t{m_totalSectors} + kSectorsPerBlock - 1) /
                                 kSectorsPerBlock);
}

QString PYQ_DMGFileHandler::rawDiskPath() const {
    return m_bDVDCDISO ? m_filePath : m_rawDiskPath;
}

// Describes the image as a complete disc with one session and one data track over all its blocks.
// The caller owns the result and must release it with free; `*info` is null when there was no
// memory.
void PYQ_DMGFileHandler::GetDMGImageInfo(GDT_DiscInfo** info) const {
    if (info == nullptr)
        return;
    // One allocation holds the header and the single track entry behind it. calloc zeroes it, so
    // fields not set below read as 0.
    auto* disc =
        static_cast<GDT_DiscInfo*>(std::calloc(1, sizeof(GDT_DiscInfo) + sizeof(GDT_OneTrack)));
    *info = disc;
    if (disc == nullptr)
        return;
    const uint32_t blocks = totalBlocks();
    disc->usedBlocks = blocks;
    disc->discStatus = kDiscComplete;
    disc->mediaType = kPlainImageMedia;
    disc->maxSessionBlocks = blocks;
    disc->maxTrackBlocks = blocks;
    disc->sessionCount = 1;
    disc->trackCount = 1;
    GDT_OneTrack& track = disc->tracks[0];
    track.sessionIdx = 1;
    track.trackIdx = 1;
    track.mode = kModeOne;
    track.startLBA = 0;
    track.length = blocks;
}
