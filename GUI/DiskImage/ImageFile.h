#pragma once
// Direct reads of a disk-image file: its size, ranges of its bytes, and the quick tests made
// before any tool runs (the first sector of a toast image, the marks of an encrypted image).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

#include "Base/UniqueFd.h"

namespace gui::diskimage {

// A read-only image file.
class ImageFile {
  public:
    explicit ImageFile(const QString& path);
    bool isOpen() const { return fd_.IsOpen(); }
    // The size of what was opened; none when it cannot be had.
    std::optional<uint64_t> size() const;
    // Exactly `length` bytes at `offset`; none on a short or failed read.
    std::optional<QByteArray> read(uint64_t offset, uint64_t length) const;
    // CRC32 over `length` bytes at `offset`; none on a short or failed read.
    std::optional<uint32_t> crc32(uint64_t offset, uint64_t length) const;

  private:
    platform::UniqueFd fd_;
};

// The file's own size (a symbolic link is not followed); none when it does not exist.
std::optional<uint64_t> OwnFileSize(const QString& path);

struct ToastSectors {
    bool is2048 = true;      // no sync pattern: 2048-byte sectors
    bool scrambled = false;  // raw sectors whose first header is not at 00:02:00
};
// What the first bytes of a toast image say about its sectors.
ToastSectors ProbeToastSectors(const QString& path);

// "cdsaencr" as the last 8 bytes, or "encrcdsa" as the first 8: an encrypted image.
bool HasEncryptionMark(const QString& path);

}  // namespace gui::diskimage
