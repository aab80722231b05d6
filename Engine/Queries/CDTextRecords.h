#pragma once
// The texts of CD-Text packs as read from a disc's lead-in (18 bytes each).

#include <cstddef>
#include <cstdint>

#include "Engine/Burn/BurnTypes.h"

namespace engine::queries {

inline constexpr size_t kCdTextPackBytes = 18;

// Fills records[0..tracks] (disc, then track 1..tracks) from `packCount` packs, up to the
// first size-information pack, the texts of the first block as UTF-8 by its character code
// (empty for a code without a converter). Strings run on from pack to pack; longer ones are
// cut on a character.
void DecodeCDTextPacks(const uint8_t* packs, size_t packCount, uint16_t tracks,
                       AudioCDText* records);

}  // namespace engine::queries
