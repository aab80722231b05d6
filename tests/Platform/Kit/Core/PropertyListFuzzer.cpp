// Property lists come from project files, the settings store and other programs' exports.

#include <cstddef>
#include <cstdint>

#include "Platform/Kit/Core/PropertyList/PropertyList.h"

namespace {

using platform::kit::PropertyList;

// Base64 longer than the reader hands its XML reader at a time, so that it is decoded from
// the document's bytes wherever the input puts it.
const QByteArray& LongBase64() {
    static const QByteArray text = QByteArray("AAEC/wkK", 8).repeated(8800);
    return text;
}

void ReadsAndWritesBack(const QByteArray& bytes) {
    if (std::optional<QVariant> value = PropertyList::read(bytes)) {
        // Whatever reads must write, and the written form must read and write back the same.
        std::optional<QByteArray> written = PropertyList::write(*value);
        if (!written)
            __builtin_trap();
        std::optional<QVariant> again = PropertyList::read(*written);
        if (!again || PropertyList::write(*again) != written)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ReadsAndWritesBack(bytes);
    // Each "@@" in the input stands for long base64: read once as it stands and once with a
    // character reference of white space after it, which the XML reader must read itself.
    // Both documents hold the same values.
    if (bytes.contains("@@")) {
        const QByteArray direct = QByteArray(bytes).replace("@@", LongBase64());
        const QByteArray referenced = QByteArray(bytes).replace("@@", LongBase64() + "&#32;");
        // Compared as written: a real may be NaN, which equals nothing.
        const auto written = [](const QByteArray& document) -> std::optional<QByteArray> {
            const std::optional<QVariant> value = PropertyList::read(document);
            return value ? PropertyList::write(*value) : std::nullopt;
        };
        if (written(direct) != written(referenced))
            __builtin_trap();
    }
    return 0;
}
