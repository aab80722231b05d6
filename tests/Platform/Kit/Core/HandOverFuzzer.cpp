// A later start's message reaches the running program over its socket.

#include <cstddef>
#include <cstdint>

#include "Platform/Kit/Core/Instance/InstanceChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bool complete = false;
    bool bad = false;
    const QStringList files = platform::kit::decodeHandOver(bytes, &complete, &bad);
    // Every path of a whole message was ended by a NUL, so none holds one.
    for (const QString& file : files) {
        if (file.contains(QChar(0)))
            __builtin_trap();
    }
    return 0;
}
