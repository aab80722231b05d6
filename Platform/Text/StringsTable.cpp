#include "Platform/Text/StringsTable.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <fstream>

#include "Platform/Text/Utf16.h"

namespace platform::text {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::uintmax_t kMaxFileBytes = 16 * 1024 * 1024;

// Reads the entries of one table, front to back; the first fault stops it.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {
        if (text_.starts_with(kByteOrderMark))
            pos_ = kByteOrderMark.size();
    }

    bool Run(StringsTable::Entries& entries) {
        while (SkipBlanksAndComments() && pos_ < text_.size()) {
            std::string key, value;
            if (!QuotedString(key) || !Expect('=') || !QuotedString(value) || !Expect(';'))
                return false;
            entries.insert_or_assign(std::move(key), std::move(value));
        }
        return error_.empty();
    }

    std::string Error() const { return "line " + std::to_string(line_) + ": " + error_; }

  private:
    bool Fail(std::string cause) {
        error_ = std::move(cause);
        return false;
    }

    char Next() {
        const char c = text_[pos_++];
        if (c == '\n')
            ++line_;
        return c;
    }

    bool SkipBlanksAndComments() {
        while (pos_ < text_.size()) {
            const std::string_view rest = text_.substr(pos_);
            if (rest.starts_with("//")) {
                while (pos_ < text_.size() && text_[pos_] != '\n')
                    Next();
            } else if (rest.starts_with("/*")) {
                pos_ += 2;
                while (pos_ < text_.size() && !text_.substr(pos_).starts_with("*/"))
                    Next();
                if (pos_ >= text_.size())
                    return Fail("comment not closed");
                pos_ += 2;
            } else if (rest[0] == ' ' || rest[0] == '\t' || rest[0] == '\r' || rest[0] == '\n') {
                Next();
            } else {
                return true;
            }
        }
        return true;
    }

    bool Expect(char wanted) {
        if (!SkipBlanksAndComments())
            return false;
        if (pos_ >= text_.size() || text_[pos_] != wanted)
            return Fail(std::string("'") + wanted + "' expected");
        Next();
        return true;
    }

    bool QuotedString(std::string& out) {
        if (!Expect('"'))
            return false;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                Next();
                return true;
            }
            if (c == '\\') {
                Next();
                if (!Escape(out))
                    return false;
            } else if (!CopyCharacter(out)) {
                return false;
            }
        }
        return Fail("string not closed");
    }

    // One UTF-8 character, checked.
    bool CopyCharacter(std::string& out) {
        const size_t start = pos_;
        int32_t index = static_cast<int32_t>(pos_);
        const int32_t length = static_cast<int32_t>(text_.size());
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text_.data()), index, length, c);
        if (c < 0)
            return Fail("text is not UTF-8");
        if (c == '\n')
            ++line_;
        pos_ = static_cast<size_t>(index);
        out.append(text_.substr(start, pos_ - start));
        return true;
    }

    bool Escape(std::string& out) {
        if (pos_ >= text_.size())
            return Fail("string not closed");
        const char c = Next();
        switch (c) {
            case '"':
            case '\\':
            case '\'':
                out.push_back(c);
                return true;
            case 'n':
                out.push_back('\n');
                return true;
            case 't':
                out.push_back('\t');
                return true;
            case 'r':
                out.push_back('\r');
                return true;
            case 'U':
            case 'u':
                return UnicodeEscape(out);
            default:
                return Fail(std::string("unknown escape \\") + c);
        }
    }

    bool HexUnit(uint16_t& unit) {
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos_ >= text_.size())
                return Fail("\\U needs four hex digits");
            const char c = Next();
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return Fail("\\U needs four hex digits");
            unit = static_cast<uint16_t>(unit << 4 | digit);
        }
        return true;
    }

    // \Uhhhh is one UTF-16 unit; a character beyond the BMP is a pair of such escapes.
    bool UnicodeEscape(std::string& out) {
        uint16_t unit;
        if (!HexUnit(unit))
            return false;
        UChar32 c = unit;
        if (IsHighSurrogate(unit)) {
            uint16_t low = 0;
            if (!text_.substr(pos_).starts_with("\\U") && !text_.substr(pos_).starts_with("\\u"))
                return Fail("lone surrogate escape");
            pos_ += 2;
            if (!HexUnit(low))
                return false;
            if (!IsLowSurrogate(low))
                return Fail("lone surrogate escape");
            c = static_cast<UChar32>(CodePointOfPair(unit, low));
        } else if (IsLowSurrogate(unit) || unit == 0) {
            return Fail("escape names no character");
        }
        uint8_t bytes[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(bytes, length, c);
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        return true;
    }

    std::string_view text_;
    size_t pos_ = 0;
    size_t line_ = 1;
    std::string error_;
};

}  // namespace

StringsTable StringsTable::ParseLeading(std::string_view text, std::string* error) {
    StringsTable table;
    Parser parser(text);
    if (!parser.Run(table.entries_) && error != nullptr)
        *error = parser.Error();
    return table;
}

std::optional<StringsTable> StringsTable::Parse(std::string_view text, std::string* error) {
    std::string cause;
    StringsTable table = ParseLeading(text, &cause);
    if (cause.empty())
        return table;
    if (error != nullptr)
        *error = std::move(cause);
    return std::nullopt;
}

std::optional<StringsTable> StringsTable::Load(const std::filesystem::path& path,
                                               std::string* error) {
    auto fail = [&](const std::string& cause) -> std::optional<StringsTable> {
        if (error != nullptr)
            *error = path.string() + ": " + cause;
        return std::nullopt;
    };
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return fail(ec.message());
    if (size > kMaxFileBytes)
        return fail("too large for a string table");
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return fail("cannot be opened");
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return fail("cannot be read");
    std::string cause;
    auto table = Parse(bytes, &cause);
    return table ? table : fail(cause);
}

const std::string* StringsTable::Find(std::string_view key) const {
    const auto it = entries_.find(key);
    return it != entries_.end() ? &it->second : nullptr;
}

}  // namespace platform::text
