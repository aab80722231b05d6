#include "Platform/Text/CharsetConverter.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "Platform/Text/TextEncodings.h"
#include "Platform/Text/Utf16.h"

namespace platform::text {
namespace {

const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

// The replacement character in the target encoding: U+FFFD where it exists, else '?'.
std::string ReplacementFor(const char* target) {
    for (const char* candidate : {"\xEF\xBF\xBD", "?"}) {
        iconv_t cd = iconv_open(target, "UTF-8");
        if (cd == kInvalid) {
            return {};
        }
        char in[4];
        std::strcpy(in, candidate);
        char out[8];
        char* inPtr = in;
        char* outPtr = out;
        size_t inLeft = std::strlen(in);
        size_t outLeft = sizeof out;
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        iconv_close(cd);
        if (rc == 0) {
            return std::string(out, outPtr);
        }
    }
    return {};
}

// Bytes of the character at `p` that could not be converted: a whole well-formed UTF-8
// sequence or surrogate pair, else one unit.
size_t SkipLength(const unsigned char* p, size_t left, size_t unit) {
    if (unit == 2) {
        if (left < 4) {
            return std::min<size_t>(2, left);
        }
        // A pair only when a low half follows: an unpaired high half goes alone.
        uint16_t first;
        uint16_t second;
        std::memcpy(&first, p, 2);
        std::memcpy(&second, p + 2, 2);
        return IsSurrogatePair(first, second) ? 4 : 2;
    }
    const size_t length = p[0] >= 0xF0 && p[0] <= 0xF4 ? 4
                          : p[0] >= 0xE0               ? 3
                          : p[0] >= 0xC2               ? 2
                                                       : 1;
    if (length > left || p[0] > 0xF4) {
        return 1;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 1;
        }
    }
    return length;
}

}  // namespace

std::unique_ptr<CharsetConverter> CharsetConverter::Open(uint32_t fromEncoding,
                                                         uint32_t toEncoding) {
    const char* from = IconvName(fromEncoding);
    const char* to = IconvName(toEncoding);
    if (from == nullptr || to == nullptr) {
        return nullptr;
    }
    iconv_t cd = iconv_open(to, from);
    if (cd == kInvalid) {
        return nullptr;
    }
    const size_t unit = fromEncoding == kEncodingUTF16 ? 2 : 1;
    try {
        std::string replacement = ReplacementFor(to);
        return std::unique_ptr<CharsetConverter>(
            new CharsetConverter(cd, unit, std::move(replacement)));
    } catch (const std::bad_alloc&) {
        iconv_close(cd);  // not yet owned by a converter
        throw;
    }
}

CharsetConverter::CharsetConverter(void* handle, size_t inputUnit, std::string replacement)
    : handle_(handle), inputUnit_(inputUnit), replacement_(std::move(replacement)) {}

CharsetConverter::~CharsetConverter() {
    iconv_close(static_cast<iconv_t>(handle_));
}

void CharsetConverter::Reset() {
    iconv(static_cast<iconv_t>(handle_), nullptr, nullptr, nullptr, nullptr);
}

ConvertStatus CharsetConverter::Convert(const void* in, size_t inBytes, void* out,
                                        size_t outCapacity, size_t* outBytes) {
    Reset();
    char* inPtr = const_cast<char*>(static_cast<const char*>(in));
    char* outPtr = static_cast<char*>(out);
    size_t outLeft = outCapacity;
    ConvertStatus status = ConvertStatus::kOk;
    while (inBytes > 0) {
        if (iconv(static_cast<iconv_t>(handle_), &inPtr, &inBytes, &outPtr, &outLeft) !=
            size_t(-1)) {
            break;
        }
        if (errno == E2BIG) {
            status = ConvertStatus::kOutputFull;
            break;
        }
        if (errno != EILSEQ && errno != EINVAL) {
            status = ConvertStatus::kFailed;
            break;
        }
        // Invalid or truncated input, or a character the target lacks: replace and go on.
        if (outLeft < replacement_.size()) {
            status = ConvertStatus::kOutputFull;
            break;
        }
        std::memcpy(outPtr, replacement_.data(), replacement_.size());
        outPtr += replacement_.size();
        outLeft -= replacement_.size();
        const size_t skip =
            SkipLength(reinterpret_cast<unsigned char*>(inPtr), inBytes, inputUnit_);
        inPtr += skip;
        inBytes -= skip;
        status = ConvertStatus::kReplaced;
    }
    *outBytes = outCapacity - outLeft;
    return status;
}

}  // namespace platform::text
