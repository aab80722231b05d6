// Full TOCs, CD-Text packs, capabilities pages, sub-channel codes and feature lists come from
// drives: reading them must stay inside the bytes given and the records made for them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Engine/Queries/CDTextRecords.h"
#include "Engine/Queries/DiscQueries.h"
#include "Engine/Queries/QueryHelpers.h"
#include "Engine/Speeds/SpeedRules.h"

// Lets the first input byte choose one of five parsers and hands it the remaining bytes as a
// drive's answer. The parsed results are dropped and nothing is compared, so a run fails only by
// crashing or by a sanitizer's report of an access out of bounds. An empty input has no choosing
// byte and is passed over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    switch (data[0] % 5) {
        case 0: {
            GDT_DiscInfo* info = nullptr;
            if (tocToDiscInfo(bytes.data(), static_cast<uint32_t>(bytes.size()), &info) == 0)
                std::free(info);
            break;
        }
        case 1: {
            const uint16_t tracks = bytes.empty() ? 0 : bytes[0] % 100;
            // Indexes 0 through tracks are all valid, hence one record more than tracks: a first
            // byte of 250 gives 50 tracks and 51 records.
            std::vector<AudioCDText> records(tracks + 1u);
            engine::queries::DecodeCDTextPacks(bytes.data(),
                                               bytes.size() / engine::queries::kCdTextPackBytes,
                                               tracks, records.data());
            break;
        }
        case 2: {
            uint8_t answer[engine::queries::kSubChannelAnswerBytes] = {};
            for (size_t i = 0; i < sizeof answer && i < bytes.size(); ++i)
                answer[i] = bytes[i];
            char code[kGdtCatalogueNumberBytes];
            engine::queries::SubChannelCode(answer, (data[0] & 4) != 0, code);
            break;
        }
        case 3:
            GDT_FeaturesTellWriting(bytes.data(), bytes.size());
            break;
        default: {
            using namespace engine::speeds;
            const CapabilitiesPage page(bytes.data(), bytes.size());
            uint8_t atip[32] = {};
            // Filled from the input's end backwards, so the ATIP bytes can vary apart from the
            // page, which is read from the front.
            for (size_t i = 0; i < sizeof atip && i < bytes.size(); ++i)
                atip[i] = bytes[bytes.size() - 1 - i];
            RefineSpeeds(page, (data[0] & 4) != 0, SpeedsFromAtip(atip), bytes.data(),
                         bytes.size());
            break;
        }
    }
    return 0;
}
