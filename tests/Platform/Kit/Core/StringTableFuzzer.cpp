// String tables are read from the resource folder and the user's override folder.

#include <cstddef>
#include <cstdint>

#include "Platform/Kit/Core/Resources/StringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const platform::kit::StringTable table = platform::kit::StringTable::parse(bytes);
    return table.value(QStringLiteral("key")).isNull() ? 1 : 0;
}
