#pragma once
// Whole sectors of a track, read through a path: pread on an image file or device node, or READ
// CD on a CD drive's node for raw sectors, which Linux does not give through read (the block
// driver's raw reads on a drive that takes no commands).

#include <cstdint>
#include <memory>

class TrackSectorSource {
  public:
    // Null when the path cannot be opened. `raw` asks for 2352-byte sectors.
    static std::unique_ptr<TrackSectorSource> Open(const char* path, bool raw);
    virtual ~TrackSectorSource() = default;

    // Bytes of `count` sectors of `sectorBytes` from sector `first`; fewer at the end of the
    // source or at a sector that cannot be read.
    virtual uint64_t Read(uint64_t first, uint32_t count, uint32_t sectorBytes, uint8_t* out) = 0;
};
