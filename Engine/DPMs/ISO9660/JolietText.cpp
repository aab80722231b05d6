#include "Engine/DPMs/ISO9660/JolietText.h"

#include <algorithm>

#include "Engine/Names/CS_UniStr.h"
#include "Engine/Names/CS_UnicodeNames.h"
#include "Platform/Text/Utf16.h"

namespace iso9660 {
namespace {

constexpr uint32_t kUtf8Encoding = 0x08000100;

}  // namespace

JolietConverter::JolietConverter() {
    uint32_t encoding = kUtf8Encoding;
    handle_ = CS_UC_Init(&encoding);
}

JolietConverter::~JolietConverter() {
    CS_UC_Term(&handle_);
}

std::u16string JolietConverter::Name(const char* title, uint32_t counter, bool versionSuffix,
                                     size_t maxUnits) const {
    CS_UniStr name{};
    CS_UC_To_JolietStr(handle_, title, &name, counter, versionSuffix);
    size_t units = std::min<size_t>(name.length, maxUnits);
    if (units < name.length && units > 0 &&
        platform::text::IsHighSurrogate(name.unicode[units - 1]))
        --units;
    return std::u16string(reinterpret_cast<const char16_t*>(name.unicode), units);
}

std::string BigEndianUnits(std::u16string_view units) {
    std::string bytes;
    bytes.reserve(2 * units.size());
    for (char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}

}  // namespace iso9660
