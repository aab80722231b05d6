#pragma once
// Names of the file system are bytes; the layout and every disc format want Unicode. A name
// that is not valid UTF-8 (one made under a Latin-1 or Windows locale, most often) is read
// byte by byte where it breaks, so that it keeps one readable form on every disc and in
// every list, while the source is still opened by its own bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

// Appends the UTF-8 form of the code point `cp`.
void AppendUtf8(std::string& out, char32_t cp);

// The length of the well-formed UTF-8 sequence at the start of `bytes` (no overlong form,
// no surrogate, nothing past U+10FFFF), or 0 when it does not start with one.
size_t Utf8SequenceLength(std::string_view bytes);

bool IsValidUtf8(std::string_view bytes);

// The code point a byte that breaks UTF-8 stands for: its Windows-1252 reading, which is the
// Latin-1 one but for the printable characters of 0x80-0x9F; the five bytes that reading
// leaves undefined give U+FFFD.
char32_t CodePointOfStrayByte(unsigned char byte);

// `name` as valid UTF-8: its well-formed sequences kept, each other byte read as above.
std::string NameAsUtf8(std::string_view name);

// UTF-16 units as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8OfUnits(std::u16string_view units);
// `name` (read as NameAsUtf8 reads it) in UTF-16 units.
std::u16string UnitsOfName(std::string_view name);

}  // namespace platform::text
