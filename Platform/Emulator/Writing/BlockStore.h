#pragma once
// Written blocks of a medium go to its store file (a sparse file: blocks never written take
// no space), as extents the sector reader reads like any image.

#include <cstdint>
#include <string>

#include "Platform/Emulator/Media/Medium.h"

namespace platform::emulator {

// Stores `count` blocks of `layout` for `lba` on; appends to the extent ending there or
// overwrites inside one. False on an I/O error.
bool StoreBlocks(Medium& m, uint32_t lba, StoredLayout layout, const uint8_t* data, uint32_t count,
                 std::string* error);

// Gives a random-access medium one 2048-byte extent over its whole capacity, holding what
// it read before, so that any block may be overwritten in place.
bool PrepareRandomWrites(Medium& m, std::string* error);

// From now on written blocks of `m` are only hashed (FNV-1a over address and data words), for
// benchmarks that must not spend disk space; the digest starts empty.
void KeepDigestOnly(Medium& m);

// Forgets every written block (blanking); the store file is emptied.
void DropStoredBlocks(Medium& m);

}  // namespace platform::emulator
