#pragma once
// A destination list the way callers hand it to a burn handle: malloc'ed, for the handle to free.

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Engine/Device/DeviceTypes.h"

namespace testsupport {

inline deviceRef* MallocList(std::initializer_list<deviceRef> refs) {
    auto* list = static_cast<deviceRef*>(std::malloc(refs.size() * sizeof(deviceRef)));
    std::memcpy(list, refs.begin(), refs.size() * sizeof(deviceRef));
    return list;
}

}  // namespace testsupport
