#include "Engine/Queries/CDTextRecords.h"

#include <cstring>
#include <string>

namespace engine::queries {
namespace {

constexpr uint8_t kFirstTextType = 0x80;  // title
constexpr uint8_t kLastTextType = 0x84;   // arranger
constexpr uint8_t kSizeInformation = 0x8F;
constexpr size_t kTextBytes = 12;
constexpr size_t kTextOffset = 4;
constexpr size_t kMaxText = 159;  // a field holds 160 bytes with its terminator

char* FieldOf(AudioCDText& record, uint8_t type) {
    char* fields[] = {record.title, record.performer, record.songwriter, record.composer,
                      record.arranger};
    return fields[type - kFirstTextType];
}

}  // namespace

void DecodeCDTextPacks(const uint8_t* packs, size_t packCount, uint16_t tracks,
                       AudioCDText* records) {
    std::string text;
    for (size_t p = 0; p < packCount; ++p) {
        const uint8_t* pack = packs + p * kCdTextPackBytes;
        const uint8_t type = pack[0];
        if (type == kSizeInformation)
            break;
        unsigned track = pack[1];
        for (size_t i = 0; i < kTextBytes && track <= tracks; ++i) {
            const uint8_t c = pack[kTextOffset + i];
            if (c != 0) {
                if (text.size() < kMaxText)
                    text.push_back(static_cast<char>(c));
                continue;
            }
            if (type >= kFirstTextType && type <= kLastTextType) {
                char* field = FieldOf(records[track], type);
                std::memcpy(field, text.data(), text.size());
                field[text.size()] = '\0';
            }
            text.clear();
            ++track;
        }
    }
}

}  // namespace engine::queries
