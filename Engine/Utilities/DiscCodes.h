#pragma once
// The form of the codes a CD carries in its Q sub-channel. Only codes of this form are written
// on a disc, whatever source gave them: a drive, an own image or a cue sheet.

#include <cstddef>
#include <string_view>

namespace engine {

inline constexpr size_t kCatalogueNumberDigits = 13;
inline constexpr size_t kIsrcCharacters = 12;

// 13 digits.
bool IsCatalogueNumber(std::string_view code);
// 12 capital letters and digits.
bool IsIsrc(std::string_view code);

}  // namespace engine
