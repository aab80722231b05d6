#pragma once
// HFS+ names: UTF-16, decomposed as the volume format stores them, at most 255 units, and
// ordered (case-insensitively) as HFS+ readers search catalog keys.

#include <memory>
#include <string>
#include <string_view>

namespace platform::text {
class CharsetConverter;
}

namespace hfsplus {

inline constexpr size_t kMaxNameUnits = 255;

// <0, 0 or >0 as `a` sorts before, equal to or after `b`.
int CompareNames(const std::u16string& a, const std::u16string& b);

struct NameLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        return CompareNames(a, b) < 0;
    }
};

class UnicodeNames {
  public:
    UnicodeNames();
    ~UnicodeNames();
    UnicodeNames(const UnicodeNames&) = delete;
    UnicodeNames& operator=(const UnicodeNames&) = delete;

    // The UTF-8 title decomposed and cut to 255 units on a character boundary.
    std::u16string Convert(std::string_view utf8) const;

  private:
    std::unique_ptr<platform::text::CharsetConverter> toUtf16_;
};

}  // namespace hfsplus
