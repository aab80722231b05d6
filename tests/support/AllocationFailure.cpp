#include "tests/support/AllocationFailure.h"

#include <cstdlib>
#include <new>

namespace {

struct FailureState {
    bool armed = false;
    std::size_t minBytes = 0;
    uint32_t allowed = 0;
};

thread_local FailureState state;

}  // namespace

namespace testsupport {

ScopedAllocationFailure::ScopedAllocationFailure(std::size_t minBytes, uint32_t allowed) {
    state = FailureState{true, minBytes, allowed};
}

ScopedAllocationFailure::~ScopedAllocationFailure() {
    state = FailureState{};
}

}  // namespace testsupport

#ifndef QM_RUNTIME_OWNS_OPERATOR_NEW
namespace {

void* Allocate(std::size_t bytes) {
    if (state.armed && bytes >= state.minBytes) {
        if (state.allowed == 0)
            throw std::bad_alloc();
        --state.allowed;
    }
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
        return p;
    throw std::bad_alloc();
}

void* AllocateNoThrow(std::size_t bytes) noexcept {
    try {
        return Allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t bytes) {
    return Allocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return Allocate(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(bytes);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#endif
