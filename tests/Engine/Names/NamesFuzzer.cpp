// Names come from outside: titles from the source volumes (any bytes), names read back from
// a previous session's directories (any UTF-16). Every conversion must stay in its bounds.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Engine/Names/CS_IsoNames.h"
#include "Engine/Names/CS_UnicodeNames.h"
#include "Engine/Names/FastUnicodeCompare.h"
#include "Platform/Text/HfsPlusUnicode.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool IsValidUtf8Prefix(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        const size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (n == 0 || i + n > s.size()) {
            return false;
        }
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += n;
    }
    return true;
}

void TitleFunctions(CS_UC_Handle* handle, const std::string& title, uint32_t number) {
    CS_UniStr uni{};
    CS_UC_To_JolietStr(handle, title.c_str(), &uni, number % 1000, false);
    Check(uni.length <= 64 + 7);
    CS_UC_To_UDF_UnicodeStr(handle, title.c_str(), &uni);
    Check(uni.length <= kCS_UDFMaxUnits);

    char iso[16];
    Check(CS_To_ISO_8_3_Name(title.c_str(), iso, number, number & 1, true) <= 14);
    char chars[40];
    CS_To_A_Chars_Set(title.c_str(), chars, 32);
    Check(CS_To_D_Chars_Set(title.c_str(), chars, 32) <= 31);

    char shortName[32];
    if (CS_TruncateFileName(title.c_str(), shortName, uint16_t(number), 31) == 0) {
        Check(std::strlen(shortName) <= 31);
        // A cut name of a well-formed title is still well formed.
        if (IsValidUtf8Prefix(title)) {
            Check(IsValidUtf8Prefix(shortName));
        }
    }
}

void Utf16Functions(CS_UC_Handle* handle, const uint16_t* units, size_t count) {
    CS_UniStr in{};
    in.length = uint16_t(count > kCS_UniStrMaxUnits ? kCS_UniStrMaxUnits : count);
    std::memcpy(in.unicode, units, in.length * 2u);
    char out[64];
    CS_UC_From_UnicodeStr(handle, &in, out, sizeof out);
    Check(std::strlen(out) < sizeof out);

    const size_t half = in.length / 2;
    const int ab = FastUnicodeCompare(in.unicode, uint32_t(half), in.unicode + half,
                                      uint32_t(in.length - half));
    const int ba = FastUnicodeCompare(in.unicode + half, uint32_t(in.length - half), in.unicode,
                                      uint32_t(half));
    Check(ab == -ba);
    platform::text::hfsplus::Decompose(
        std::u16string_view(reinterpret_cast<const char16_t*>(in.unicode), in.length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CS_UC_Handle* handle = CS_UC_Init(nullptr);
    if (size < 4) {
        return 0;
    }
    uint32_t number;
    std::memcpy(&number, data, 4);
    const std::string title(reinterpret_cast<const char*>(data + 4), size - 4);
    TitleFunctions(handle, title.c_str(), number);  // titles end at a NUL

    uint16_t units[kCS_UniStrMaxUnits];
    const size_t count = std::min<size_t>((size - 4) / 2, kCS_UniStrMaxUnits);
    std::memcpy(units, data + 4, count * 2);
    Utf16Functions(handle, units, count);
    return 0;
}
