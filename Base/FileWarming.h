#pragma once
// Reading a file ahead through the page cache, so that a later reader on another thread (the
// main thread, a library loader holding its lock) finds its bytes in memory instead of
// waiting for the disk. By the rule of outside files: regular files only, opened without
// blocking.

#include <cstdint>
#include <string>

namespace platform {

// How much of one file is read ahead at most: the files read ahead are pictures, tables and
// libraries, none near this.
inline constexpr uint64_t kWarmFileLimit = 64ull << 20;

// Reads up to `limit` bytes of `path` and drops them; answers how many were read (0 for a
// file that is missing, empty or no regular file).
uint64_t WarmFile(const std::string& path, uint64_t limit = kWarmFileLimit);

}  // namespace platform
