#pragma once
// Conversions between the program's 8-bit titles (UTF-8) and the UTF-16 names of Joliet and
// UDF, and back for names read from a previous session.

#include <cstdint>

#include "Engine/Names/CS_UniStr.h"

struct CS_UC_Handle;

// Stores the running application-kit version (once, at launch). Above 620 disc names are
// canonically composed, at 620 or below decomposed; handles made afterwards follow it.
void CS_UC_SetAPKitVersion(double version);

// Makes a converter from `*encoding` (null or 0xFFFF: the system default, written back).
// Null when memory is short; a converter part that cannot be made stays empty.
CS_UC_Handle* CS_UC_Init(uint32_t* encoding);
// Releases the handle and sets it to null; accepts null.
void CS_UC_Term(CS_UC_Handle** handle);

// The whole NUL-terminated text in UTF-16, at most 255 units. Returns the converter status.
int CS_UC_To_UnicodeStr(CS_UC_Handle* handle, const char* text, CS_UniStr* out, bool flag);
// The text normalised for a UDF name, at most 127 units; empty without a normaliser.
int CS_UC_To_UDF_UnicodeStr(CS_UC_Handle* handle, const char* text, CS_UniStr* out);
// The Joliet name of a title, numbered with `uniqueNumber` when it is not 0.
void CS_UC_To_JolietStr(CS_UC_Handle* handle, const char* text, CS_UniStr* out,
                        uint32_t uniqueNumber, bool flag);
// `in` converted back to the handle's encoding, at most outSize - 1 bytes and a NUL.
int CS_UC_From_UnicodeStr(CS_UC_Handle* handle, const CS_UniStr* in, char* out, uint32_t outSize);
