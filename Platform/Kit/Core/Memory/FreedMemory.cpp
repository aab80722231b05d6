#include "Platform/Kit/Core/Memory/FreedMemory.h"

#include <malloc.h>

// A sanitizer's allocator stands in for the C library's: the library's trim would then set up
// arenas of its own in the calling thread, which that thread's end trips over.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define QM_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace platform::kit {

void returnFreedMemory() {
#if defined(__GLIBC__) && !defined(QM_SANITIZER_ALLOCATOR)
    malloc_trim(0);
#endif
}

}  // namespace platform::kit
