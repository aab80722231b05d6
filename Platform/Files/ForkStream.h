#pragma once
// One open fork of a source item, read by position: a file's data, a stretch of its
// AppleDouble companion (the resource fork), or a symbolic link's text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Base/UniqueFd.h"

namespace platform::files {

class ForkStream {
  public:
    // The whole file at `path`, as long as it is when opened; null when it cannot be opened
    // for reading (errno says why).
    static std::unique_ptr<ForkStream> OpenFile(const std::string& path);
    // `length` bytes from `offset` of the file at `path`; null when it cannot be opened.
    static std::unique_ptr<ForkStream> OpenStretch(const std::string& path, uint64_t offset,
                                                   uint64_t length);
    // Bytes held in memory (a link's text, an empty fork).
    static std::unique_ptr<ForkStream> FromBytes(std::string bytes);

    // Reads up to `count` bytes at the mark and moves the mark past them.
    size_t Read(void* buffer, size_t count);
    // Reads up to `count` bytes from `position`, leaving the mark alone: threads may read
    // stretches of one fork side by side.
    size_t ReadAt(void* buffer, size_t count, uint64_t position) const;
    // Origin 0 start, 2 end, anything else the mark. The mark stays within 0..length.
    int64_t Seek(int64_t offset, int origin);
    uint64_t Length() const;
    // A whole file's length now, which grows while it is written to; any other fork's length.
    uint64_t LengthNow() const;

  private:
    ForkStream() = default;

    UniqueFd fd_;
    uint64_t base_ = 0;
    uint64_t length_ = 0;
    bool wholeFile_ = false;
    std::string bytes_;
    uint64_t mark_ = 0;
};

}  // namespace platform::files
