#include "Engine/Planning/CopyCodes.h"

#include <cstring>
#include <string>
#include <string_view>

#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/Queries/QueryHelpers.h"

using namespace engine_error;
using engine::queries::IsCatalogueNumber;
using engine::queries::IsIsrc;

namespace {

// The NUL-ended text in `field`; empty when it has no end.
std::string_view TextIn(const char* field, size_t size) {
    const void* end = std::memchr(field, '\0', size);
    return end == nullptr ? std::string_view{}
                          : std::string_view(field, static_cast<const char*>(end) - field);
}

// `code` into `field` when it has its form; empty otherwise.
template <size_t N>
void Put(char (&field)[N], std::string_view code, bool (*hasForm)(std::string_view)) {
    std::memset(field, 0, N);
    if (code.size() < N && hasForm(code))
        std::memcpy(field, code.data(), code.size());
}

}  // namespace

int16_t BP_GetDiscCodes(BPRef ref, BP_DiscCodes* codes) {
    if (codes == nullptr)
        return kBadArgument;
    const myBP_Pack* pack = getValidBP_Pack(ref);
    if (pack == nullptr)
        return kBadBurnHandle;
    *codes = BP_DiscCodes{};
    for (const mySession& session : pack->sessions) {
        if (codes->mcn[0] == '\0')
            Put(codes->mcn, session.mcn, IsCatalogueNumber);
        for (const myTrack& track : session.tracks)
            if (track.number != 0 && track.number < kDiscCodeTracks)
                Put(codes->isrc[track.number], track.isrc, IsIsrc);
    }
    return kNone;
}

int16_t BP_SetSrcDiscCodes(BPRef ref, const BP_DiscCodes* codes) {
    if (codes == nullptr)
        return kBadArgument;
    myBP_Pack* pack = getValidBP_Pack(ref);
    if (pack == nullptr)
        return kBadBurnHandle;
    BP_DiscCodes& kept = pack->srcDiscCodes;
    Put(kept.mcn, TextIn(codes->mcn, sizeof codes->mcn), IsCatalogueNumber);
    for (unsigned i = 0; i < kDiscCodeTracks; ++i)
        Put(kept.isrc[i], TextIn(codes->isrc[i], sizeof codes->isrc[i]), IsIsrc);
    return kNone;
}

int16_t BP_SetSrcUnreadableBlocks(BPRef ref, const BP_UnreadableBlocks* blocks) {
    if (blocks == nullptr)
        return kBadArgument;
    myBP_Pack* pack = getValidBP_Pack(ref);
    if (pack == nullptr)
        return kBadBurnHandle;
    pack->shared.unreadable = *blocks;
    return kNone;
}

void ApplyCarriedDiscCodes(myBP_Pack& pack) {
    const BP_DiscCodes& carried = pack.srcDiscCodes;
    for (mySession& session : pack.sessions) {
        if (session.mcn.empty())
            session.mcn = carried.mcn;
        for (myTrack& track : session.tracks)
            if (!track.isData && track.isrc.empty() && track.number != 0 &&
                track.number < kDiscCodeTracks)
                track.isrc = carried.isrc[track.number];
    }
}
