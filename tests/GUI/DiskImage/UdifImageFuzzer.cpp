// A disk image's trailer and property list come from outside: every reading must answer, and
// what it accepts must describe a disk without gaps or overlaps.

#include <cstddef>
#include <cstdint>

#include "GUI/DiskImage/UdifImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gui::diskimage;
    const auto read =
        ReadUdifImage(size, [&](uint64_t offset, uint64_t length) -> std::optional<QByteArray> {
            if (offset > size || length > size - offset)
                return std::nullopt;
            return QByteArray(reinterpret_cast<const char*>(data) + offset,
                              static_cast<qsizetype>(length));
        });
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
