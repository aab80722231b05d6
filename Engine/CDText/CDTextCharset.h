#pragma once
// Texts arrive as UTF-8; players read CD-Text as ISO 646 or ISO 8859-1 only.

#include <string>
#include <string_view>

namespace cdtext {

bool IsAscii(std::string_view text);

// ISO 8859-1 bytes of UTF-8 text. A character outside Latin-1 becomes its base letter when it
// has one, else '?'; a byte that is not UTF-8 is taken as Latin-1 already.
std::string ToLatin1(std::string_view utf8);

// Whether ToLatin1 writes some character of `utf8` as '?' (one with no Latin-1 form).
bool HasUnwritable(std::string_view utf8);

}  // namespace cdtext
