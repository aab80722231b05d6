#include "Engine/FileTree/ItemCap.h"

#include <cstdlib>

namespace engine::filetree {

uint32_t addItemCapFrom(const char* text) {
    if (text == nullptr || *text == '\0')
        return kMaxLayoutItems;
    char* end = nullptr;
    const unsigned long long cap = std::strtoull(text, &end, 10);
    if (*end != '\0' || cap == 0 || cap > kMaxLayoutItems)
        return kMaxLayoutItems;
    return static_cast<uint32_t>(cap);
}

uint32_t addItemCap() {
    static const uint32_t cap = addItemCapFrom(std::getenv(kTestItemCapVariable));
    return cap;
}

}  // namespace engine::filetree
