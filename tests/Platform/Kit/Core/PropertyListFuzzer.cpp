// Property lists come from project files, the settings store and other programs' exports.

#include <cstddef>
#include <cstdint>

#include "Platform/Kit/Core/PropertyList/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (std::optional<QVariant> value = platform::kit::PropertyList::read(bytes)) {
        // Whatever reads must write, and the written form must read and write back the same.
        std::optional<QByteArray> written = platform::kit::PropertyList::write(*value);
        if (!written)
            __builtin_trap();
        std::optional<QVariant> again = platform::kit::PropertyList::read(*written);
        if (!again || platform::kit::PropertyList::write(*again) != written)
            __builtin_trap();
    }
    return 0;
}
