#pragma once
// A long file written front to back (a disc image) goes to the disk while it grows: each
// window of a few megabytes is started on its way once written, and the window before it is
// waited for and dropped from the page cache. Left alone, gigabytes of dirty pages pile up,
// the kernel has to evict other files' pages to take more, and the final sync then writes it
// all at once; this way the writer runs at the disk's pace from the start and the final sync
// finds little left.

#include <cstdint>

namespace platform {

class WriteBehind {
  public:
    static constexpr uint64_t kWindowBytes = uint64_t{8} << 20;

    // Follows the file at `fd` (not owned), whose writes go on at byte `end`.
    void Follow(int fd, uint64_t end);
    // Stops following (the descriptor is about to close).
    void Stop() { fd_ = -1; }
    // `bytes` more were written at the end. False with errno when the disk reported a failure
    // for what was written; a file system that cannot write back early is simply not followed.
    bool Wrote(uint64_t bytes);

  private:
    bool Fail();

    int fd_ = -1;
    uint64_t dropped_ = 0;  // everything below is on the disk and out of the cache
    uint64_t started_ = 0;  // everything below is on its way to the disk
    uint64_t end_ = 0;
};

}  // namespace platform
