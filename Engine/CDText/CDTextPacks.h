#pragma once
// CD-Text as the engine holds it: 18-byte packs of the lead-in, written as 24 six-bit symbols
// each. Text is stamped in ISO 8859-1 (plain ASCII stays ISO 646), one block of at most 256
// packs: 253 text packs and the 3 size packs.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/CDText/RawCDText.h"
#include "Engine/FileTree/FS_List.h"

namespace cdtext {

inline constexpr size_t kTextBytesPerPack = 12;
inline constexpr uint32_t kMaxTextPacks = 253;
inline constexpr uint8_t kLanguageEnglish = 9;
inline constexpr uint8_t kTypeTitle = 0x80;
inline constexpr uint8_t kTypeSize = 0x8F;
// Character codes of a block's size information.
inline constexpr uint8_t kCharacterCodeLatin1 = 0x00;
inline constexpr uint8_t kCharacterCodeAscii = 0x01;
inline constexpr uint8_t kCharacterCodeMsJis = 0x80;  // double-byte, as the Korean and Mandarin

}  // namespace cdtext

// The pack stream in progress: whole packs, the open one last.
struct CDTextPackStream {
    std::vector<uint8_t> packs;
    size_t position = cdtext::kTextBytesPerPack;  // in the open pack; 12: the next begins one
    uint8_t sequence = 0;
    uint32_t characters = 0;  // of the current string in earlier packs
    uint32_t textPacks = 0;
    bool open = false;
    bool full = false;  // the block's pack limit was reached; later text is cut
};

// Appends `text` (already in the stream's character set) and its NUL as strings of `type`
// for `track`; the number of packs begun for it. Null or empty text adds nothing.
uint32_t PrepareCDTextPackData(CDTextPackStream* stream, uint8_t track, uint8_t type,
                               const char* text);

// Closes the open pack, so that the next string begins a new one.
void CloseCDTextPack(CDTextPackStream* stream);

// The raw CD-Text of the disc's five texts and the list's tracks, the first `trackOffset`
// entries standing for data tracks ("-"). Empty when there are no entries.
std::vector<uint8_t> CreateCDTextData(uint8_t language, FS_List* trackList, const char* title,
                                      const char* performer, const char* songwriter,
                                      const char* composer, const char* arranger,
                                      uint16_t trackOffset);
