#include "Platform/Text/Normalizer.h"
#include "Platform/Text/Utf16.h"

#include <unicode/unorm2.h>

#include <algorithm>
#include <climits>
#include <string>

namespace platform::text {

std::unique_ptr<Normalizer> Normalizer::Create(NormalForm form) {
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* icu = form == NormalForm::kComposed ? unorm2_getNFCInstance(&error)
                                                            : unorm2_getNFDInstance(&error);
    if (U_FAILURE(error) || icu == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<Normalizer>(new Normalizer(icu, form));
}

bool Normalizer::Normalize(const char16_t* in, size_t count, char16_t* out, size_t capacity,
                           size_t* outCount) const {
    *outCount = 0;
    if (count > INT_MAX / 4) {
        return false;
    }
    const auto* icu = static_cast<const UNormalizer2*>(icu_);
    // Normalise in full first: a cut inside ICU's output could fall inside a pair.
    std::u16string full(count * 3 + 16, u'\0');
    UErrorCode error = U_ZERO_ERROR;
    int32_t length =
        unorm2_normalize(icu, in, int32_t(count), full.data(), int32_t(full.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        full.assign(size_t(length), u'\0');
        error = U_ZERO_ERROR;
        length =
            unorm2_normalize(icu, in, int32_t(count), full.data(), int32_t(full.size()), &error);
    }
    if (U_FAILURE(error)) {
        return false;
    }
    const size_t kept = CutOnCharacter(full.data(), size_t(length), capacity);
    std::copy_n(full.data(), kept, out);
    *outCount = kept;
    return true;
}

size_t CutOnCharacter(const char16_t* units, size_t count, size_t limit) {
    if (count <= limit) {
        return count;
    }
    if (limit > 0 && IsSurrogatePair(units[limit - 1], units[limit])) {
        return limit - 1;
    }
    return limit;
}

}  // namespace platform::text
