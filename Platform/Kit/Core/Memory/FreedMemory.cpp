#include "Platform/Kit/Core/Memory/FreedMemory.h"

#include <malloc.h>

namespace platform::kit {

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace platform::kit
