#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "Engine/Names/CS_UC_Handle.h"
#include "Engine/Names/CS_UnicodeNames.h"
#include "Platform/Text/TextEncodings.h"

namespace {

using platform::text::CharsetConverter;
using platform::text::ConvertStatus;
using platform::text::NormalForm;
using platform::text::Normalizer;

constexpr uint32_t kAskSystemDefault = 0xFFFF;
constexpr double kLastDecomposedVersion = 620.0;

std::atomic<double> gAPKitVersion{663.0};

NormalForm DiscForm() {
    const double version = gAPKitVersion.load(std::memory_order_relaxed);
    return std::floor(version) <= kLastDecomposedVersion ? NormalForm::kDecomposed
                                                         : NormalForm::kComposed;
}

// Normalises `in` into `out` through the handle's disc form, at most `limit` units.
bool NormalizeForDisc(const CS_UC_Handle* handle, const CS_UniStr& in, CS_UniStr* out,
                      uint16_t limit) {
    out->length = 0;
    if (handle == nullptr || !handle->discForm) {
        return false;
    }
    size_t produced = 0;
    const bool ok =
        handle->discForm->Normalize(reinterpret_cast<const char16_t*>(in.unicode), in.length,
                                    reinterpret_cast<char16_t*>(out->unicode), limit, &produced);
    out->length = static_cast<uint16_t>(produced);
    return ok;
}

}  // namespace

void CS_UC_SetAPKitVersion(double version) {
    gAPKitVersion.store(version, std::memory_order_relaxed);
}

CS_UC_Handle* CS_UC_Init(uint32_t* encoding) {
    uint32_t source = platform::text::kEncodingSystemDefault;
    if (encoding == nullptr || *encoding == kAskSystemDefault) {
        if (encoding != nullptr) {
            *encoding = source;
        }
    } else {
        source = *encoding;
    }
    // Owned until complete: a converter that cannot be made must not leak the others.
    std::unique_ptr<CS_UC_Handle> handle(new (std::nothrow) CS_UC_Handle);
    if (handle == nullptr) {
        return nullptr;
    }
    try {
        handle->toUnicode = CharsetConverter::Open(source, platform::text::kEncodingUTF16);
        handle->fromUnicode = CharsetConverter::Open(platform::text::kEncodingUTF16, source);
        handle->discForm = Normalizer::Create(DiscForm());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return handle.release();
}

void CS_UC_Term(CS_UC_Handle** handle) {
    if (handle == nullptr) {
        return;
    }
    delete *handle;
    *handle = nullptr;
}

int CS_UC_To_UnicodeStr(CS_UC_Handle* handle, const char* text, CS_UniStr* out, bool /*flag*/) {
    if (handle == nullptr || !handle->toUnicode || text == nullptr || out == nullptr) {
        return static_cast<int>(ConvertStatus::kFailed);
    }
    size_t bytes = 0;
    const ConvertStatus status = handle->toUnicode->Convert(text, std::strlen(text), out->unicode,
                                                            sizeof out->unicode, &bytes);
    out->length = static_cast<uint16_t>(bytes / 2);
    return static_cast<int>(status);
}

int CS_UC_To_UDF_UnicodeStr(CS_UC_Handle* handle, const char* text, CS_UniStr* out) {
    if (out == nullptr) {
        return static_cast<int>(ConvertStatus::kFailed);
    }
    out->length = 0;
    CS_UniStr utf16{};
    const int status = CS_UC_To_UnicodeStr(handle, text, &utf16, false);
    if (!NormalizeForDisc(handle, utf16, out, kCS_UDFMaxUnits)) {
        return static_cast<int>(ConvertStatus::kFailed);
    }
    return status;
}

int CS_UC_From_UnicodeStr(CS_UC_Handle* handle, const CS_UniStr* in, char* out, uint32_t outSize) {
    if (handle == nullptr || !handle->fromUnicode || in == nullptr || out == nullptr ||
        outSize == 0) {
        return static_cast<int>(ConvertStatus::kFailed);
    }
    const uint16_t units = in->length < kCS_UniStrMaxUnits ? in->length : kCS_UniStrMaxUnits;
    size_t bytes = 0;
    const ConvertStatus status =
        handle->fromUnicode->Convert(in->unicode, units * 2u, out, outSize - 1, &bytes);
    out[bytes] = '\0';
    return static_cast<int>(status);
}

// Shared with the Joliet naming.
bool CS_NormalizeForDisc(CS_UC_Handle* handle, const CS_UniStr& in, CS_UniStr* out) {
    return NormalizeForDisc(handle, in, out, kCS_UniStrMaxUnits);
}
