#pragma once
// The English texts of the additional sense code pairs a drive reports.

#include <cstdint>
#include <span>

namespace engine::sense {

struct SenseCodeText {
    uint16_t pair;  // ASC << 8 | ASCQ
    const char* text;
};

// Every pair with a text, ascending.
std::span<const SenseCodeText> SenseCodeTexts();

// The text of one pair; null when the pair has none.
const char* FindSenseCodeText(uint8_t asc, uint8_t ascq);

}  // namespace engine::sense
