#pragma once
// A destination list the way callers hand it to a burn handle: malloc'ed, for the handle to free.

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Engine/Device/DeviceTypes.h"

namespace testsupport {

inline deviceRef* MallocList(const std::vector<deviceRef>& refs) {
    auto* list = static_cast<deviceRef*>(std::malloc(refs.size() * sizeof(deviceRef)));
    std::memcpy(list, refs.data(), refs.size() * sizeof(deviceRef));
    return list;
}
inline deviceRef* MallocList(std::initializer_list<deviceRef> refs) {
    return MallocList(std::vector<deviceRef>(refs));
}

}  // namespace testsupport
