/*
 * Pulls the front of a file into the page cache by requesting it from the kernel and then reading
 * it through a scratch buffer.
 */
#include "Base/FileWarming.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "Base/OutsideFile.h"

namespace platform {

uint64_t WarmFile(const std::string& path, uint64_t limit) {
    OutsideFile file = OpenOutsideFile(path);
    if (!file.IsOpen())
        return 0;
    const uint64_t wanted = std::min(file.size, limit);
    // The kernel starts its reads at once; reading through then waits for them here.
    (void)::posix_fadvise(file.fd.Get(), 0, static_cast<off_t>(wanted), POSIX_FADV_WILLNEED);
    std::array<char, 64 * 1024> buffer;
    uint64_t total = 0;
    while (total < wanted) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), wanted - total));
        const ssize_t n = ::read(file.fd.Get(), buffer.data(), chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 means the file ended before the size seen at opening; like an error, it ends
        // the loop with the count so far.
        if (n <= 0)
            break;
        total += static_cast<uint64_t>(n);
    }
    return total;
}

}  // namespace platform
