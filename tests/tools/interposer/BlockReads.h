#pragma once
// Reading an emulated block node as a file, as the sr driver serves it: 2048-byte blocks up to
// the capacity READ CAPACITY reports.

#include <sys/types.h>

#include <cstddef>

#include "tests/tools/interposer/Devices.h"

namespace interposer {

// The node's size in bytes (READ CAPACITY); -1 when the drive cannot tell (no medium).
off_t NodeSize(Descriptor& descriptor);
// As pread(2): bytes read (0 at the end), or -1 with errno set.
ssize_t ReadAt(Descriptor& descriptor, void* buffer, size_t count, off_t offset);
// As read(2) and lseek(2), moving the descriptor's own position.
ssize_t ReadNext(Descriptor& descriptor, void* buffer, size_t count);
off_t Seek(Descriptor& descriptor, off_t offset, int whence);

}  // namespace interposer
