/*
 * Turns file-style size, read and seek calls on an emulated block node into READ CAPACITY and
 * READ(10) commands passed to Execute. A read first asks for the capacity, cuts the request to it,
 * then copies the wanted bytes out of whole blocks held in a temporary buffer. ReadNext and Seek
 * hold the descriptor's mutex while they use its position; ReadAt and NodeSize leave the position
 * alone and take no lock themselves.
 */
#include "tests/tools/interposer/BlockReads.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Base/ByteOrder.h"

namespace interposer {
namespace {

using platform::drive::CommandRequest;
using platform::drive::Direction;
using platform::drive::ResultKind;

constexpr uint32_t kBlockBytes = 2048;
constexpr uint32_t kBlocksPerRead = 32;

bool Command(Descriptor& descriptor, const uint8_t* cdb, uint8_t length, uint8_t* data,
             uint32_t bytes) {
    CommandRequest request;
    request.cdb = cdb;
    request.cdbLength = length;
    request.direction = Direction::FromDevice;
    request.buffer = data;
    request.byteCount = bytes;
    return Execute(descriptor, request).kind == ResultKind::Good;
}

bool ReadBlocks(Descriptor& descriptor, uint32_t lba, uint16_t count, uint8_t* data) {
    uint8_t cdb[10] = {0x28};
    byteorder::StoreBE<uint32_t>(cdb + 2, lba);
    byteorder::StoreBE<uint16_t>(cdb + 7, count);
    return Command(descriptor, cdb, sizeof cdb, data, count * kBlockBytes);
}

}  // namespace

off_t NodeSize(Descriptor& descriptor) {
    const uint8_t cdb[10] = {0x25};
    uint8_t answer[8] = {};
    if (!Command(descriptor, cdb, sizeof cdb, answer, sizeof answer))
        return -1;
    // The drive reports its last block's address, hence the one added: 99 means 100 blocks, 204800
    // bytes. Widening first keeps the addition from wrapping at 0xFFFFFFFF.
    return (static_cast<off_t>(byteorder::LoadBE<uint32_t>(answer)) + 1) * kBlockBytes;
}

ssize_t ReadAt(Descriptor& descriptor, void* buffer, size_t count, off_t offset) {
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    const off_t size = NodeSize(descriptor);
    if (size < 0) {
        errno = ENOMEDIUM;
        return -1;
    }
    if (offset >= size || count == 0)
        return 0;
    const size_t wanted = static_cast<size_t>(std::min<off_t>(count, size - offset));
    std::vector<uint8_t> blocks(kBlocksPerRead * kBlockBytes);
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < wanted) {
        const off_t at = offset + static_cast<off_t>(done);
        const auto lba = static_cast<uint32_t>(at / kBlockBytes);
        const size_t skip = static_cast<size_t>(at % kBlockBytes);
        // Counts the blocks touched, rounded up. For 5000 bytes at offset 3000, lba is 1 and skip
        // 952, so (952 + 5000 + 2047) / 2048 gives 3 blocks, of which 5000 bytes are taken.
        const auto n = static_cast<uint16_t>(std::min<size_t>(
            kBlocksPerRead, (skip + wanted - done + kBlockBytes - 1) / kBlockBytes));
        if (!ReadBlocks(descriptor, lba, n, blocks.data())) {
            // Bytes already copied are returned as a short read; EIO is given only when the first
            // command fails.
            if (done > 0)
                break;
            errno = EIO;
            return -1;
        }
        const size_t take = std::min<size_t>(n * kBlockBytes - skip, wanted - done);
        std::memcpy(out + done, blocks.data() + skip, take);
        done += take;
    }
    return static_cast<ssize_t>(done);
}

ssize_t ReadNext(Descriptor& descriptor, void* buffer, size_t count) {
    std::lock_guard lock(descriptor.mutex);
    const ssize_t n = ReadAt(descriptor, buffer, count, descriptor.position);
    if (n > 0)
        descriptor.position += n;
    return n;
}

off_t Seek(Descriptor& descriptor, off_t offset, int whence) {
    std::lock_guard lock(descriptor.mutex);
    off_t base = 0;
    if (whence == SEEK_CUR) {
        base = descriptor.position;
    } else if (whence == SEEK_END) {
        // Without a medium the end counts as 0, so the seek itself does not fail for that.
        base = NodeSize(descriptor);
        if (base < 0)
            base = 0;
    } else if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    if (base + offset < 0) {
        errno = EINVAL;
        return -1;
    }
    descriptor.position = base + offset;
    return descriptor.position;
}

}  // namespace interposer
