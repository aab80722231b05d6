#pragma once
// ISO 9660 character sets and identifiers, and the short names of HFS.

#include <cstdint>
#include <string>

// Maps to a-characters (letters upper-cased, others '_'); writes no terminator.
uint16_t CS_To_A_Chars_Set(const char* text, char* out, uint16_t outSize);
// Maps to d-characters (A-Z, 0-9, '_'), NUL-terminated.
uint16_t CS_To_D_Chars_Set(const char* text, char* out, uint16_t outSize);
// The Level 1 (8.3) identifier of a title; `out` holds at least 15 bytes.
uint16_t CS_To_ISO_8_3_Name(const char* name, char* out, uint32_t uniqueNumber, bool isFolder,
                            bool addVersion);
// Titles of one family get the same 8.3 identifier for every unique number.
std::string CS_ISO_8_3_Family(const char* name, bool isFolder);
// Decimal digits of `value` and a NUL; 0 (and an empty text) when they do not fit.
uint16_t CS_ULong_To_Chars(uint32_t value, char* out, uint16_t outSize);
// Shortens a name to `maxBytes` (out holds maxBytes + 1), keeping an extension of up to five
// bytes and marking it with '~' and `uniqueNumber` when that is not 0. 0, or -1.
int CS_TruncateFileName(const char* name, char* out, uint16_t uniqueNumber, uint16_t maxBytes);
