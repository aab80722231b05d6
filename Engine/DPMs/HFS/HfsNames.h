#pragma once
// HFS names: MacRoman bytes of at most 31 (volume names 27), and the order in which HFS
// readers search catalog keys (case-insensitive Mac relative order).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::text {
class CharsetConverter;
class Normalizer;
}  // namespace platform::text

namespace hfs {

inline constexpr size_t kMaxNameBytes = 31;
inline constexpr size_t kMaxVolumeNameBytes = 27;

// <0, 0 or >0 as `a` sorts before, equal to or after `b` (shorter first on a common prefix).
int CompareNames(std::string_view a, std::string_view b);

struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return CompareNames(a, b) < 0;
    }
};

// Converts UTF-8 titles to MacRoman: composed first, a character MacRoman lacks becomes '_'.
class MacRomanNames {
  public:
    MacRomanNames();
    ~MacRomanNames();
    MacRomanNames(const MacRomanNames&) = delete;
    MacRomanNames& operator=(const MacRomanNames&) = delete;

    // The whole title in MacRoman (not cut).
    std::string Convert(std::string_view utf8) const;
    // A MacRoman name as readers list it, in UTF-16.
    std::u16string Unicode(std::string_view macRoman) const;

  private:
    std::unique_ptr<platform::text::CharsetConverter> toUtf16_;
    std::unique_ptr<platform::text::CharsetConverter> toMacRoman_;
    std::unique_ptr<platform::text::CharsetConverter> fromMacRoman_;
    std::unique_ptr<platform::text::Normalizer> composer_;
};

}  // namespace hfs
