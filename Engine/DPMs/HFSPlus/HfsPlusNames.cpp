/*
 * Turns UTF-8 titles into decomposed UTF-16 names of limited length and orders such names for the
 * catalog.
 */
#include "Engine/DPMs/HFSPlus/HfsPlusNames.h"

#include <vector>

#include "Engine/Names/FastUnicodeCompare.h"
#include "Platform/Text/CharsetConverter.h"
#include "Platform/Text/HfsPlusUnicode.h"
#include "Platform/Text/Normalizer.h"
#include "Platform/Text/TextEncodings.h"

namespace hfsplus {

int CompareNames(const std::u16string& a, const std::u16string& b) {
    return FastUnicodeCompare(reinterpret_cast<const uint16_t*>(a.data()), uint32_t(a.size()),
                              reinterpret_cast<const uint16_t*>(b.data()), uint32_t(b.size()));
}

UnicodeNames::UnicodeNames()
    : toUtf16_(platform::text::CharsetConverter::Open(platform::text::kEncodingUTF8,
                                                      platform::text::kEncodingUTF16)) {}

// Defined here because the header only forward-declares CharsetConverter, and unique_ptr needs the
// complete type to delete it.
UnicodeNames::~UnicodeNames() = default;

std::u16string UnicodeNames::Convert(std::string_view utf8) const {
    std::u16string units;
    if (toUtf16_) {
        // UTF-8 never yields more UTF-16 units than it has bytes; the extra unit keeps the buffer
        // non-empty for an empty title.
        std::vector<char16_t> buffer(utf8.size() + 1);
        size_t bytes = 0;
        toUtf16_->Convert(utf8.data(), utf8.size(), buffer.data(), buffer.size() * 2, &bytes);
        units.assign(buffer.data(), bytes / 2);
    }
    std::u16string name = platform::text::hfsplus::Decompose(units);
    // The cut follows decomposition because that can lengthen a name: 200 precomposed é become 400
    // units.
    name.resize(platform::text::CutOnCharacter(name.data(), name.size(), kMaxNameUnits));
    return name;
}

}  // namespace hfsplus
