#pragma once
// What this process has read from files and held in memory, as the kernel counts them: a
// bound on the reading of a damaged file, never a time.

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace testsupport {

// Bytes read by every thread of this process so far.
inline uint64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

// The peak of this process's resident memory, in bytes.
inline uint64_t PeakResidentBytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

}  // namespace testsupport
