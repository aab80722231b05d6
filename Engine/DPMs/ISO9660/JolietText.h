#pragma once
// Joliet text: titles converted to UCS-2 through the name conversions, and their on-disc
// form (big-endian units).

#include <cstdint>
#include <string>
#include <string_view>

struct CS_UC_Handle;

namespace iso9660 {

// Owns a converter from UTF-8 titles for the length of one pass.
class JolietConverter {
  public:
    JolietConverter();
    ~JolietConverter();
    JolietConverter(const JolietConverter&) = delete;
    JolietConverter& operator=(const JolietConverter&) = delete;

    bool Valid() const { return handle_ != nullptr; }
    // The Joliet name of `title` with unique number `counter`, at most `maxUnits` units and
    // never ending inside a surrogate pair; empty when none can be made.
    std::u16string Name(const char* title, uint32_t counter, bool versionSuffix,
                        size_t maxUnits) const;

  private:
    CS_UC_Handle* handle_ = nullptr;
};

std::string BigEndianUnits(std::u16string_view units);

}  // namespace iso9660
