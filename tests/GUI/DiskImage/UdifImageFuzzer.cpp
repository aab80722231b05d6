// A disk image's trailer and property list come from outside: every reading must answer, what
// it accepts must describe a disk without gaps or overlaps, and an image found before the
// file's end must be one.

#include <cstddef>
#include <cstdint>

#include "GUI/DiskImage/UdifImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gui::diskimage;
    const ReadRange bytes = [&](uint64_t offset, uint64_t length) -> std::optional<QByteArray> {
        if (offset > size || length > size - offset)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(data) + offset,
                          static_cast<qsizetype>(length));
    };
    const auto read = ReadUdifImage(size, bytes);
    // A file that is no image at its end may still begin with a whole one.
    if (read.error == UdifError::kNoTrailer) {
        const auto image = FindUdifImageBeforeEnd(size, bytes);
        if (image && (*image >= size || ReadUdifImage(*image, bytes).error != UdifError::kNone))
            __builtin_trap();
    }
    if (read.error != UdifError::kNone)
        return 0;
    uint64_t next = 0;
    for (const UdifPartition& partition : read.image.partitions) {
        if (partition.firstSector != next)
            __builtin_trap();
        next += partition.sectorCount;
    }
    if (next != read.image.sectorCount || read.image.sectorCount > UINT32_MAX ||
        read.image.dataForkOffset + read.image.dataForkLength > size)
        __builtin_trap();
    return 0;
}
