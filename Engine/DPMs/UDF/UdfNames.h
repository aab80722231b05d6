#pragma once
// UDF identifiers of titles: the 16-bit form of the UDF Unicode name, or in the DVD-Video
// form 8-bit Latin-1 when every character allows it. Each starts with its compression ID.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CS_UC_Handle;

namespace udf {

using Identifier = std::vector<uint8_t>;

class NameMaker {
  public:
    explicit NameMaker(bool dvdVideo);
    ~NameMaker();
    NameMaker(const NameMaker&) = delete;
    NameMaker& operator=(const NameMaker&) = delete;

    bool Valid() const { return handle_ != nullptr; }
    // A file or folder name: never empty, no '/' or NUL.
    std::u16string ItemUnits(const char* title) const;
    // A volume or file set title as it stands; empty for an empty title.
    std::u16string TitleUnits(const char* title) const;
    // The on-disc identifier; 8-bit when asked and every unit is at most U+00FF.
    Identifier Encode(std::u16string_view units, bool eightBit) const;
    // Names of one folder's items: the longest an identifier may be, in units.
    size_t MaxUnits(std::u16string_view units) const;
    bool DvdVideo() const { return dvdVideo_; }

  private:
    CS_UC_Handle* handle_ = nullptr;
    bool dvdVideo_;
};

// `units` with the decimal counter before the last dot (at the end without one), the part
// before it shortened so that the result keeps at most `maxUnits`.
std::u16string Numbered(std::u16string_view units, uint32_t counter, size_t maxUnits);

}  // namespace udf
