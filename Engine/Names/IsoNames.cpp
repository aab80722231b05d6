#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "Engine/Names/CS_IsoNames.h"

namespace {

constexpr size_t kBaseChars = 8;
constexpr size_t kExtensionChars = 3;
constexpr size_t kLongNameChars = kBaseChars + kExtensionChars;
constexpr size_t kMaxMarkDigits = 6;
constexpr size_t kExtensionSearch = 5;

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Upper(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : char(c);
}

bool IsAChar(unsigned char c) {
    return IsAsciiAlnum(c) || (c != 0 && std::strchr(" \"!%&'()*+,-./:;<=>?_", c) != nullptr);
}

char ToAChar(unsigned char c) {
    if (IsAsciiAlnum(c)) {
        return Upper(c);
    }
    return (c >= 0x20 && c <= 0x5F && IsAChar(c)) ? char(c) : '_';
}

char ToDChar(unsigned char c) {
    return IsAsciiAlnum(c) ? Upper(c) : '_';
}

template <typename Map>
uint16_t MapChars(const char* text, char* out, uint16_t outSize, Map map) {
    if (text == nullptr || text[0] == '\0' || out == nullptr || outSize == 0) {
        return 0;
    }
    const size_t count = std::min(std::strlen(text), size_t(outSize - 1));
    for (size_t i = 0; i < count; ++i) {
        out[i] = map(static_cast<unsigned char>(text[i]));
    }
    return static_cast<uint16_t>(count);
}

std::string DChars(std::string_view title) {
    std::string d(title);
    for (char& c : d) {
        c = ToDChar(static_cast<unsigned char>(c));
    }
    return d;
}

// Appends `base` followed by `number`, kept to 8 characters by dropping the base's last ones.
void AppendNumberedBase(std::string& out, std::string_view base, std::string_view number) {
    if (base.size() + number.size() > kBaseChars) {
        base = base.substr(0, kBaseChars - std::min(kBaseChars, number.size()));
    }
    out.append(base).append(number.substr(0, kBaseChars - base.size()));
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool IsLeadByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0xC0;
}

constexpr size_t kMaxContinuationBytes = 3;

// The longest prefix of at most `bytes` bytes that ends on a UTF-8 character boundary. Bytes
// that belong to no UTF-8 character (a Latin-1 title) are cut where they stand.
size_t CharacterPrefix(const char* name, size_t bytes) {
    size_t start = bytes;
    while (start > 0 && bytes - start < kMaxContinuationBytes && IsContinuationByte(name[start])) {
        --start;
    }
    return IsLeadByte(name[start]) ? start : bytes;
}

size_t ExtensionLength(const char* name, size_t n) {
    const size_t first = n > kExtensionSearch ? n - kExtensionSearch : 1;
    for (size_t i = n; i-- > first;) {
        if (name[i] == '.') {
            return n - i;
        }
    }
    return 0;
}

}  // namespace

uint16_t CS_To_A_Chars_Set(const char* text, char* out, uint16_t outSize) {
    return MapChars(text, out, outSize, ToAChar);
}

uint16_t CS_To_D_Chars_Set(const char* text, char* out, uint16_t outSize) {
    const uint16_t count = MapChars(text, out, outSize, ToDChar);
    if (count > 0) {
        out[count] = '\0';
    }
    return count;
}

CS_Iso83Title::CS_Iso83Title(const char* name, bool isFolder) {
    const std::string d = DChars(name != nullptr ? name : "");
    const size_t underscore = isFolder ? std::string::npos : d.rfind('_');
    if (isFolder) {
        form_ = Form::kFolder;
        stem_ = d.substr(0, kBaseChars);
    } else if (underscore == std::string::npos) {
        // Letters and digits only: the first 11 characters decide every name.
        form_ = Form::kPlain;
        stem_ = d.substr(0, kLongNameChars);
    } else {
        form_ = Form::kExtension;
        stem_ = d.substr(0, underscore);
        if (stem_.size() > kBaseChars) {
            stem_ = stem_.substr(0, 5) + '~' + stem_.substr(stem_.size() - 2);
        }
        extension_ = d.substr(underscore + 1, kExtensionChars);
    }
    family_.assign(1, static_cast<char>(form_)).append(stem_).append(1, '.').append(extension_);
}

std::string CS_Iso83Title::Name(uint32_t uniqueNumber, bool addVersion) const {
    char digits[11] = "";
    if (uniqueNumber != 0) {
        CS_ULong_To_Chars(uniqueNumber, digits, sizeof digits);
    }
    const std::string_view number(digits);
    std::string result;
    switch (form_) {
        case Form::kFolder:
            AppendNumberedBase(result, stem_, number);
            return result;
        case Form::kExtension:
            AppendNumberedBase(result, stem_, number);
            result.append(1, '.').append(extension_);
            break;
        case Form::kPlain:
            result = PlainName(number);
            break;
    }
    if (addVersion) {
        result += ";1";
    }
    return result;
}

// A title of letters and digits: 8 characters, '.', and up to 3 more.
std::string CS_Iso83Title::PlainName(std::string_view number) const {
    if (stem_.size() + number.size() <= kBaseChars) {
        return std::string(stem_).append(number).append(1, '.');
    }
    const std::string longName =
        stem_.substr(0, kLongNameChars - std::min(kLongNameChars, number.size()))
            .append(number)
            .substr(0, kLongNameChars);
    return longName.substr(0, kBaseChars) + '.' +
           longName.substr(std::min(kBaseChars, longName.size()));
}

uint16_t CS_To_ISO_8_3_Name(const char* name, char* out, uint32_t uniqueNumber, bool isFolder,
                            bool addVersion) {
    if (name == nullptr || out == nullptr) {
        return 0;
    }
    try {
        const std::string result = CS_Iso83Title(name, isFolder).Name(uniqueNumber, addVersion);
        std::memcpy(out, result.c_str(), result.size() + 1);
        return static_cast<uint16_t>(result.size());
    } catch (const std::bad_alloc&) {
        return 0;  // working memory is short
    }
}

uint16_t CS_ULong_To_Chars(uint32_t value, char* out, uint16_t outSize) {
    if (out == nullptr) {
        return 0;
    }
    uint16_t digits = 1;
    for (uint32_t v = value / 10; v != 0; v /= 10) {
        ++digits;
    }
    if (outSize < digits + 1) {
        if (outSize > 0) {
            out[0] = '\0';
        }
        return 0;
    }
    out[digits] = '\0';
    for (uint16_t i = digits; i-- > 0; value /= 10) {
        out[i] = char('0' + value % 10);
    }
    return digits;
}

int CS_TruncateFileName(const char* name, char* out, uint16_t uniqueNumber, uint16_t maxBytes) {
    if (name == nullptr || name[0] == '\0' || out == nullptr) {
        return -1;
    }
    const size_t n = std::strlen(name);
    if (n <= maxBytes) {
        std::memcpy(out, name, n + 1);
        return 0;
    }
    char mark[kMaxMarkDigits + 2] = "";
    if (uniqueNumber != 0) {
        mark[0] = '~';
        CS_ULong_To_Chars(uniqueNumber, mark + 1, sizeof mark - 1);
    }
    const size_t markLength = std::strlen(mark);
    size_t extensionLength = ExtensionLength(name, n);
    if (extensionLength > maxBytes) {
        extensionLength = 0;
    }
    const size_t room = maxBytes - extensionLength;
    if (room < markLength) {
        return -1;
    }
    // Cut on a character boundary so that no UTF-8 character is split.
    const size_t kept = CharacterPrefix(name, room - markLength);
    char* p = out;
    p = static_cast<char*>(std::memcpy(p, name, kept)) + kept;
    p = static_cast<char*>(std::memcpy(p, mark, markLength)) + markLength;
    p = static_cast<char*>(std::memcpy(p, name + n - extensionLength, extensionLength)) +
        extensionLength;
    *p = '\0';
    return 0;
}
