#include "Engine/Queries/CDTextRecords.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "Engine/CDText/CDTextPacks.h"
#include "Platform/Text/CharsetConverter.h"
#include "Platform/Text/TextEncodings.h"

namespace engine::queries {
namespace {

constexpr uint8_t kFirstTextType = 0x80;  // title
constexpr uint8_t kLastTextType = 0x84;   // arranger
constexpr size_t kTextBytes = 12;
constexpr size_t kTextOffset = 4;
constexpr size_t kMaxText = 159;  // a field holds 160 bytes with its terminator
constexpr uint8_t kDoubleByteFlag = 0x80;  // in byte 3 of a pack
constexpr uint8_t kBlockMask = 0x70;

char* FieldOf(AudioCDText& record, uint8_t type) {
    char* fields[] = {record.title, record.performer, record.songwriter, record.composer,
                      record.arranger};
    return fields[type - kFirstTextType];
}

// The encoding of a block's character code; none for the Korean and Mandarin codes and
// for codes the standard does not name.
std::optional<uint32_t> EncodingOf(uint8_t characterCode) {
    switch (characterCode) {
        case cdtext::kCharacterCodeLatin1:
            return platform::text::kEncodingLatin1;
        case cdtext::kCharacterCodeAscii:
            return platform::text::kEncodingAscii;
        case cdtext::kCharacterCodeMsJis:
            return platform::text::kEncodingDosJapanese;
        default:
            return std::nullopt;
    }
}

// The character code of the first block: byte 4 of its first size-information pack. A disc
// without one is taken as ISO 8859-1, of which plain ASCII is a part.
uint8_t FirstBlockCharacterCode(const uint8_t* packs, size_t packCount) {
    for (size_t p = 0; p < packCount; ++p) {
        const uint8_t* pack = packs + p * kCdTextPackBytes;
        if (pack[0] == cdtext::kTypeSize && (pack[3] & kBlockMask) == 0 && pack[1] == 0)
            return pack[kTextOffset];
    }
    return cdtext::kCharacterCodeLatin1;
}

// Writes the block's bytes of one text into `field` as UTF-8, cut on a character.
class FieldWriter {
  public:
    explicit FieldWriter(uint8_t characterCode) {
        if (const std::optional<uint32_t> from = EncodingOf(characterCode))
            toUtf8_ = platform::text::CharsetConverter::Open(*from, platform::text::kEncodingUTF8);
    }
    void Write(const std::string& bytes, char* field) const {
        size_t written = 0;
        if (toUtf8_ != nullptr)
            toUtf8_->Convert(bytes.data(), bytes.size(), field, kMaxText, &written);
        field[written] = '\0';
    }

  private:
    std::unique_ptr<platform::text::CharsetConverter> toUtf8_;
};

}  // namespace

void DecodeCDTextPacks(const uint8_t* packs, size_t packCount, uint16_t tracks,
                       AudioCDText* records) {
    const uint8_t characterCode = FirstBlockCharacterCode(packs, packCount);
    const FieldWriter writer(characterCode);
    std::string text;
    for (size_t p = 0; p < packCount; ++p) {
        const uint8_t* pack = packs + p * kCdTextPackBytes;
        const uint8_t type = pack[0];
        if (type == cdtext::kTypeSize)
            break;
        // A double-byte text ends at a zero pair on a character boundary.
        const bool doubleByte =
            (pack[3] & kDoubleByteFlag) != 0 || characterCode >= cdtext::kCharacterCodeMsJis;
        unsigned track = pack[1];
        for (size_t i = 0; i < kTextBytes && track <= tracks; ++i) {
            const uint8_t c = pack[kTextOffset + i];
            text.push_back(static_cast<char>(c));
            const bool ended =
                doubleByte ? text.size() % 2 == 0 && text[text.size() - 2] == 0 && c == 0 : c == 0;
            if (!ended)
                continue;
            text.resize(text.size() - (doubleByte ? 2 : 1));
            if (type >= kFirstTextType && type <= kLastTextType)
                writer.Write(text, FieldOf(records[track], type));
            text.clear();
            ++track;
        }
    }
}

}  // namespace engine::queries
