/*
 * Prepares each session of a burn plan for session-at-once writing. convertToSAO first fetches
 * CD-Text from a copy source, then either switches an image destination to track-by-track writing
 * or lets BuildSession choose a cue sheet builder for each session.
 */
#include "Engine/SessionAtOnce/ConvertToSAO.h"

#include <cstdlib>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/CDText/CDTextDrive.h"
#include "Engine/Planning/Destinations.h"
#include "Engine/SessionAtOnce/CueSheetBuilders.h"

namespace {

void FetchCopySourceCDText(myBP_Pack& pack) {
    if (IsRecorder(pack.srcDeviceRef)) {
        getCDTEXTDataFromDevice(pack.srcDeviceRef, &pack.cdTextRaw);
    } else if (pack.srcDeviceRef == kImageFileDeviceRef && pack.srcImage) {
        void* data = nullptr;
        unsigned long size = 0;
        pack.srcImage->GetCDTextRawData(&data, &size);
        const auto* bytes = static_cast<const uint8_t*>(data);
        // Without data the size counts as 0 and the old CD-Text is emptied. The bytes are copied
        // before the buffer, which belongs to this function, is freed.
        pack.cdTextRaw.assign(bytes, bytes + (data ? size : 0));
        std::free(data);
    } else {
        return;
    }
    if (!pack.cdTextRaw.empty())
        pack.bEncodeCDText = true;
}

bool ToRecorders(BurnType type) {
    const uint32_t route = BurnRouteOf(type);
    return route == kRouteToRecorders || route == kRouteImageFileToRecorders ||
           route == kRouteDriveToRecorders;
}

int BuildSession(const myBP_Pack& pack, mySession& session, bool cdText) {
    const uint32_t layout = LayoutTypeOf(pack.burnType);
    // Copies and both video layouts share the copy builder; otherwise the first track alone
    // decides between data and audio.
    if (pack.srcDeviceRef != kNoDeviceRef || layout == kLayoutVCD || layout == kLayoutSVCD)
        return PrepareCDCopyCueSheet(&session, cdText);
    if (!session.tracks.empty() && session.tracks.front().isData)
        return PrepareDataCDCueSheet(&session, cdText);
    return PrepareAudioCDCueSheet(&session, cdText);
}

}  // namespace

int16_t convertToSAO(myBP_Pack* pack) {
    if (pack == nullptr)
        return -1;
    FetchCopySourceCDText(*pack);
    // This comes after the fetch, so an image destination still has the source's CD-Text in the
    // plan.
    if (FirstDestination(*pack) == kImageFileDeviceRef && !pack->dstImagePath.empty()) {
        pack->bWriteImageByTrack = true;
        pack->bSAO = false;
        return engine_error::kNone;
    }
    bool cdText = !pack->cdTextRaw.empty() && ToRecorders(pack->burnType);
    for (mySession& session : pack->sessions) {
        if (BuildSession(*pack, session, cdText) != 0) {
            // A session without its stream would be burnt short without a word.
            engine::DiagLine("burn: no memory for the cue sheet of session %u", session.number);
            // Sessions before the failing one keep the sheets already built.
            return engine_error::kNoMemory;
        }
        // Only the first session in the plan can announce CD-Text in its lead-in.
        cdText = false;
    }
    return engine_error::kNone;
}
