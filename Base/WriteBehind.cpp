#include "Base/WriteBehind.h"

#include <fcntl.h>

#include <cerrno>

namespace platform {

void WriteBehind::Follow(int fd, uint64_t end) {
    fd_ = fd;
    dropped_ = started_ = end_ = end;
}

bool WriteBehind::Fail() {
    const int error = errno;
    fd_ = -1;
    // Only a failure of the disk itself is the writer's concern.
    if (error == EIO || error == ENOSPC || error == EDQUOT)
        return false;
    errno = 0;
    return true;
}

bool WriteBehind::Wrote(uint64_t bytes) {
    end_ += bytes;
    if (fd_ < 0 || end_ - started_ < kWindowBytes)
        return true;
    if (::sync_file_range(fd_, off64_t(started_), off64_t(end_ - started_),
                          SYNC_FILE_RANGE_WRITE) != 0)
        return Fail();
    // The window before: wait until it is on the disk, then let the cache forget it.
    if (started_ > dropped_) {
        if (::sync_file_range(fd_, off64_t(dropped_), off64_t(started_ - dropped_),
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER) != 0)
            return Fail();
        ::posix_fadvise(fd_, off_t(dropped_), off_t(started_ - dropped_), POSIX_FADV_DONTNEED);
        dropped_ = started_;
    }
    started_ = end_;
    return true;
}

}  // namespace platform
