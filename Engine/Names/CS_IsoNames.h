#pragma once
// ISO 9660 character sets and identifiers, and the short names of HFS.

#include <cstdint>
#include <string>
#include <string_view>

// Maps to a-characters (letters upper-cased, others '_'); writes no terminator.
uint16_t CS_To_A_Chars_Set(const char* text, char* out, uint16_t outSize);
// Maps to d-characters (A-Z, 0-9, '_'), NUL-terminated.
uint16_t CS_To_D_Chars_Set(const char* text, char* out, uint16_t outSize);
// The Level 1 (8.3) identifier of a title; `out` holds at least 15 bytes.
uint16_t CS_To_ISO_8_3_Name(const char* name, char* out, uint32_t uniqueNumber, bool isFolder,
                            bool addVersion);

// One title's 8.3 identifiers, prepared once for trying many unique numbers.
class CS_Iso83Title {
  public:
    CS_Iso83Title(const char* name, bool isFolder);
    // The identifier with `uniqueNumber` (0: none); ";1" follows a file's when asked.
    std::string Name(uint32_t uniqueNumber, bool addVersion) const;
    // Equal for titles that get the same identifier for every unique number.
    const std::string& Family() const { return family_; }

  private:
    enum class Form : char { kFolder = 'F', kExtension = 'E', kPlain = 'P' };
    std::string PlainName(std::string_view number) const;

    Form form_ = Form::kFolder;
    std::string stem_;       // the characters the base is made of
    std::string extension_;  // a file's extension, up to 3 characters
    std::string family_;
};
// Decimal digits of `value` and a NUL; 0 (and an empty text) when they do not fit.
uint16_t CS_ULong_To_Chars(uint32_t value, char* out, uint16_t outSize);
// Shortens a name to `maxBytes` (out holds maxBytes + 1), keeping an extension of up to five
// bytes and marking it with '~' and `uniqueNumber` when that is not 0. 0, or -1.
int CS_TruncateFileName(const char* name, char* out, uint16_t uniqueNumber, uint16_t maxBytes);
