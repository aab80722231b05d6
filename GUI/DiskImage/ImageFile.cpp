/*
 * Reads image files by byte range and recognises some of them by their first or last bytes.
 * ImageFile opens its file once and keeps the descriptor; its reads and ProbeToastSectors share
 * OpenForReading and ReadSome. ReadSome reports how much it got, and its callers decide whether a
 * short read is an error. Reads name their offset and move no file position, so the calls on an
 * ImageFile can come in any order.
 */
#include "GUI/DiskImage/ImageFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "Base/OutsideFile.h"
#include "GUI/DiskImage/UdifImage.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

namespace gui::diskimage {
namespace {

constexpr size_t kToastProbeBytes = 32;
constexpr size_t kSyncBytes = 12;
constexpr size_t kSyncAndAddressBytes = 15;
// The 12-byte sync pattern that opens a raw CD sector, then the three address bytes for 00:02:00.
// The probe compares the sync part first and all 15 bytes afterwards.
constexpr uint8_t kFirstSectorHeader[kSyncAndAddressBytes] = {
    0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x02, 0x00};
constexpr size_t kMarkBytes = 8;
// Checksums are read in slices of 1 MiB, so memory use does not grow with the image.
constexpr size_t kCrcSlice = 1u << 20;

// Regular files only: opening a FIFO or a device named like an image could block or act.
int OpenForReading(const QString& path) {
    // An empty path and a refused file both give -1. Otherwise Release passes the descriptor to
    // the caller, who must close it.
    if (path.isEmpty())
        return -1;
    platform::OutsideFile file =
        platform::OpenOutsideFile(platform::kit::nativePath(path).toStdString());
    return file.IsOpen() ? file.fd.Release() : -1;
}

// Reads up to `length` bytes at `offset`; none on an error.
std::optional<size_t> ReadSome(int fd, uint64_t offset, void* out, size_t length) {
    // One pread may return less than asked, so the loop goes on until the range is full or the
    // file ends. Asking for 32 bytes of a 20-byte file gives 20, not an error; an interrupted call
    // is repeated.
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, static_cast<char*>(out) + done, length - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

}  // namespace

ImageFile::ImageFile(const QString& path) : fd_(OpenForReading(path)) {}

std::optional<uint64_t> ImageFile::size() const {
    struct stat st {};
    if (!fd_.IsOpen() || ::fstat(fd_.Get(), &st) != 0 || st.st_size < 0)
        return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::optional<QByteArray> ImageFile::read(uint64_t offset, uint64_t length) const {
    // The limit is tested before the buffer is allocated, so an oversized length gives no value
    // instead of a huge allocation.
    if (!fd_.IsOpen() || length > kMostPropertyListBytes)
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    const auto got = ReadSome(fd_.Get(), offset, bytes.data(), bytes.size());
    if (!got || *got != length)
        return std::nullopt;
    return bytes;
}

// Each slice continues from the CRC of the one before, so the result is that of the whole range:
// 2.5 MiB takes slices of 1, 1 and 0.5 MiB. A length of 0 gives 0, and no size limit applies as in
// read().
std::optional<uint32_t> ImageFile::crc32(uint64_t offset, uint64_t length) const {
    if (!fd_.IsOpen())
        return std::nullopt;
    std::vector<uint8_t> slice(kCrcSlice);
    uint32_t crc = 0;
    while (length > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length, slice.size()));
        const auto got = ReadSome(fd_.Get(), offset, slice.data(), want);
        if (!got || *got != want)
            return std::nullopt;
        crc = Crc32(crc, slice.data(), want);
        offset += want;
        length -= want;
    }
    return crc;
}

std::optional<uint64_t> OwnFileSize(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(platform::kit::nativePath(path).constData(), &st) != 0 ||
        st.st_size < 0)
        return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

ToastSectors ProbeToastSectors(const QString& path) {
    const platform::UniqueFd fd(OpenForReading(path));
    // A file that cannot be opened gets the default answer, 2048-byte sectors and not scrambled; a
    // failed read below gives false for both.
    if (!fd.IsOpen())
        return {};
    uint8_t head[kToastProbeBytes] = {};
    const auto got = ReadSome(fd.Get(), 0, head, sizeof head);
    if (!got)
        return {false, false};
    // Too short to hold a sync pattern and its address: plain 2048-byte data.
    if (*got < kSyncAndAddressBytes || std::memcmp(head, kFirstSectorHeader, kSyncBytes) != 0)
        return {};
    // The sync pattern is there, so the sectors are raw, and only the three address bytes can
    // still differ.
    return {false, std::memcmp(head, kFirstSectorHeader, kSyncAndAddressBytes) != 0};
}

bool HasEncryptionMark(const QString& path) {
    const ImageFile file(path);
    const auto size = file.size();
    // Also keeps the subtraction below from wrapping round for a file shorter than one mark.
    if (!size || *size < kMarkBytes)
        return false;
    const auto head = file.read(0, kMarkBytes);
    const auto tail = file.read(*size - kMarkBytes, kMarkBytes);
    return (tail && *tail == "cdsaencr") || (head && *head == "encrcdsa");
}

}  // namespace gui::diskimage
