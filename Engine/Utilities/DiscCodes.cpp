/*
 * Checks the form of disc codes by exact length and plain ASCII ranges, so the locale plays no
 * part and lower-case letters, blanks and hyphens are refused.
 */
#include "Engine/Utilities/DiscCodes.h"

#include <algorithm>

namespace engine {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsUpperOrDigit(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool IsCatalogueNumber(std::string_view code) {
    return code.size() == kCatalogueNumberDigits && std::all_of(code.begin(), code.end(), IsDigit);
}

bool IsIsrc(std::string_view code) {
    return code.size() == kIsrcCharacters && std::all_of(code.begin(), code.end(), IsUpperOrDigit);
}

}  // namespace engine
