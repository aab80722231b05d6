#pragma once
// Makes large allocations of the calling thread fail, to reach out-of-memory paths. Linking
// this library replaces the global operator new and delete of the test program.

#include <cstddef>
#include <cstdint>

namespace testsupport {

// While alive, allocations of at least `minBytes` on this thread fail once `allowed` more of
// them have succeeded.
class ScopedAllocationFailure {
  public:
    explicit ScopedAllocationFailure(std::size_t minBytes, uint32_t allowed = 0);
    ~ScopedAllocationFailure();
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

}  // namespace testsupport
