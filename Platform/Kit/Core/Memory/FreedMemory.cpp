#include "Platform/Kit/Core/Memory/FreedMemory.h"

#include <malloc.h>

#include "Platform/Kit/Core/Threads/MainThread.h"

namespace platform::kit {

void returnFreedMemory() {
#if defined(__GLIBC__)
    detachThread([] { malloc_trim(0); });
#endif
}

}  // namespace platform::kit
