/*
 * Holds the decisions behind an audio burn: whether it may start, and which CD-Text and underrun
 * settings go to the writer. The verdict works on plain facts collected by the caller and shows
 * nothing itself. applyAudioWriterSettings() looks up what the drive can do, then passes that to
 * the two smaller apply functions.
 */
#include "GUI/AudioWindow/AudioBurnRules.h"

#include "Engine/Burn/BurnSettings.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"

namespace gui {

// The order of the tests decides which message wins. With 3 tracks, an image destination and no
// disc the answer is ImageFile, because the disc is looked at only afterwards.
AudioBurnVerdict audioBurnVerdict(const AudioBurnFacts& facts) {
    if (facts.hasList && facts.tracks == 0)
        return AudioBurnVerdict::NoTracks;
    if (facts.copyPending)
        return AudioBurnVerdict::CopyPending;
    if (facts.imageDestination && facts.tracks > 0)
        return AudioBurnVerdict::ImageFile;
    // An empty list was answered at the top, so the track count matters here only when there is no
    // list at all.
    if (!facts.hasDisc || !facts.hasList || facts.tracks == 0)
        return AudioBurnVerdict::StopSilently;
    // Tested before the disc status, so a closed disc of this type is reported as DVD media.
    if (facts.mediaType == 1)
        return AudioBurnVerdict::DvdMedia;
    if (facts.discStatus == 1)
        return AudioBurnVerdict::MediaClosed;
    return AudioBurnVerdict::Start;
}

bool anyTrackCopyPending(FS_List* list) {
    for (uint32_t i = 0; i < TrackCount(list); ++i) {
        // A node without a record counts as not pending.
        const AudioTrackInfo* info = TrackRecord(NodeAtIndex(list, static_cast<uint32_t>(i)));
        if (info != nullptr && info->bCopyPending == 1)
            return true;
    }
    return false;
}

void applyAudioCDText(::BPRef ref, bool useCDText, const AudioWriterFacts& writer,
                      AudioCDText* discText) {
    // For these two writers CD-Text does not depend on writesCDText.
    const bool imageWriter = writer.writer == kImageFileDeviceRef || writer.writer == kIsoWriterDeviceRef;
    if (useCDText && discText != nullptr && (writer.writesCDText || imageWriter)) {
        BP_SetDiscAudio_CDText(ref, discText);
        BP_SetEncodeCDText(ref, true);
    } else {
        // Switched off explicitly, so a setting made earlier on the same ref does not remain.
        BP_SetEncodeCDText(ref, false);
    }
}

void applyBurnProof(::BPRef ref, bool bufferUnderRunOn, const AudioWriterFacts& writer) {
    applyUnderrunProtection(ref, bufferUnderRunOn, writer.hasBurnProof);
}

void applyAudioWriterSettings(::BPRef ref, deviceRef writer, int destinationIndex, bool useCDText,
                              bool bufferUnderRunOn, AudioCDText* discText) {
    AudioWriterFacts facts;
    facts.writer = writer;
    // Without a device list both abilities keep their defaults from AudioWriterFacts, and the
    // settings are still applied.
    if (const DeviceListManager* drives = updatedDeviceList()) {
        facts.writesCDText = drives->driveSupportCDText(drives->getIndexOfDeviceByRef(writer));
        facts.hasBurnProof = drives->driveSupportBurnProof(destinationIndex);
    }
    applyAudioCDText(ref, useCDText, facts, discText);
    applyBurnProof(ref, bufferUnderRunOn, facts);
}

}  // namespace gui
