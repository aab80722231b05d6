#pragma once
// Makes large allocations of the calling thread fail, to reach out-of-memory paths. Linking
// this library replaces the global operator new and delete of the test program.

#include <cstddef>
#include <cstdint>

#include "tests/support/Sanitizers.h"

namespace testsupport {

// False where the sanitizer's runtime keeps its own operator new: allocations then never fail
// on purpose, and the tests of those paths run in the other builds.
#ifdef QM_RUNTIME_OWNS_OPERATOR_NEW
inline constexpr bool kAllocationsCanFail = false;
#else
inline constexpr bool kAllocationsCanFail = true;
#endif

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
