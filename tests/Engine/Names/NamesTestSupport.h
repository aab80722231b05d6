#pragma once
// Helpers of the name-conversion tests: UTF-16 text in and out of CS_UniStr, and a UTF-8
// converter handle that is always released.

#include <algorithm>
#include <memory>
#include <string>

#include "Engine/Names/CS_UnicodeNames.h"

namespace names_test {

inline std::u16string Text(const CS_UniStr& s) {
    return std::u16string(s.unicode, s.unicode + s.length);
}

inline CS_UniStr Uni(const std::u16string& text) {
    CS_UniStr s{};
    s.length = static_cast<uint16_t>(std::min<size_t>(text.size(), kCS_UniStrMaxUnits));
    std::copy_n(text.data(), s.length, s.unicode);
    return s;
}

struct HandleCloser {
    void operator()(CS_UC_Handle* h) const { CS_UC_Term(&h); }
};
using Handle = std::unique_ptr<CS_UC_Handle, HandleCloser>;

inline Handle Utf8Handle() {
    uint32_t encoding = 0x08000100;
    return Handle(CS_UC_Init(&encoding));
}

// Sets the application-kit version for one test and restores the default after it.
class ScopedAPKitVersion {
  public:
    explicit ScopedAPKitVersion(double version) { CS_UC_SetAPKitVersion(version); }
    ~ScopedAPKitVersion() { CS_UC_SetAPKitVersion(663.0); }
};

}  // namespace names_test
