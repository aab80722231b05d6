#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/DPM_ImageFileTrack.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/DiscImage/QRZFormat.h"
#include "Engine/Planning/CopyPlanParts.h"
#include "Engine/Planning/CopySourceProbes.h"
#include "Engine/Planning/Destinations.h"
#include "Engine/Planning/PlanLog.h"
#include "Engine/Planning/Planner.h"
#include "Engine/Queries/QueryHelpers.h"

using namespace engine_error;
using namespace copyplan;

namespace {

struct ModeOfCode {
    uint16_t mode;
    const char* text;
};

bool TrackModeOfCode(uint16_t code, ModeOfCode* out) {
    switch (code) {
        case 0:
            *out = {kTrackAudio, "(CDDA), "};
            return true;
        case 1:
            *out = {kTrackMode1, "(Mode 1), "};
            return true;
        case 3:
            *out = {kTrackMode2Form1, "(Mode 2 Form 1), "};
            return true;
        case 4:
            *out = {kTrackMode2Form2, "(Mode 2 Fom 2), "};
            return true;
        case 5:
            *out = {kTrackMode2, "(Mode Form 1 or 2, Mode 2), "};
            return true;
        default:
            return false;
    }
}

uint16_t SessionFormatOfCode(uint16_t code, const char** text) {
    switch (code) {
        case 0:
            *text = "\n  Session Type : Audio";
            return kSessionCdRom;
        case 1:
            *text = "\n  Session Type : Mode 1 Data";
            return kSessionCdRom;
        case 2:
            *text = "\n  Session Type : CDROM-XA";
            return kSessionCdRomXA;
        case 3:
            *text = "\n  Session Type : CD-I";
            return kSessionCdI;
        default:
            *text = "";
            return kSessionCdRom;
    }
}

int16_t Refuse(uint16_t track, const char* why) {
    engine::DiagLine("copy planning: image track %u %s", track, why);
    return kNothingToBurn;
}

// How the destination takes the track's blocks: Mode 2 Form 1 as 2048 bytes and, for WRITE
// CONTINUE, Mode 2 as 2332 bytes, when written track at once.
void FilterForDestination(const myBP_Pack& pack, DPM_ImageFileTrack& producer, myTrack& track) {
    if (!pack.bSAO && track.mode == kTrackMode2Form1) {
        producer.SetFilterTo2048(true);
        track.blockSize = 2048;
    } else if (TakesSubHeaderBlocks(pack, track.mode)) {
        producer.SetFilterTo2332(true);
        track.mode = kTrackMode2Form2SubHeader;
        track.blockSize = 2332;
    }
}

// The ISRC the image writer kept with a track: 12 capital letters and digits, NUL-padded;
// empty for anything else.
std::string IsrcOf(const QRZTRACK& entry) {
    constexpr size_t kIsrcCharacters = 12;
    std::string isrc;
    for (size_t i = 0; i < sizeof entry.textCode; ++i) {
        const auto c = static_cast<char>(entry.textCode[i]);
        const bool fits =
            i < kIsrcCharacters ? (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') : c == '\0';
        if (!fits)
            return {};
        if (i < kIsrcCharacters)
            isrc += c;
    }
    return isrc;
}

// The disc's catalogue number the image writer kept in the header: 13 digits, NUL-padded;
// empty for anything else (an image written before it was kept has zeros there).
std::string CatalogueNumberOf(const QRZHeader& header) {
    const auto& field = header.catalogueNumber;
    const std::string_view code(reinterpret_cast<const char*>(field), sizeof field - 1);
    if (field[sizeof field - 1] != 0 || !engine::queries::IsCatalogueNumber(code))
        return {};
    return std::string(code);
}

int16_t ImageTrack(const myBP_Pack& pack, uint16_t number, myTrack* track) {
    QRZTRACK entry;
    ModeOfCode mode{};
    if (pack.srcImage->GetTrackInfo(number, &entry) != kNone)
        return Refuse(number, "is not in the image");
    if (!TrackModeOfCode(entry.modeCode, &mode))
        return Refuse(number, "has an unknown mode");
    if (entry.blockSize == 0)
        return Refuse(number, "has no block size");
    auto producer = std::make_unique<DPM_ImageFileTrack>(pack.srcImage.get(), number);
    uint16_t stored = 0;
    if (producer->PrepareAll(&stored, nullptr, nullptr) == 0)
        return Refuse(number, "cannot be read");
    const uint64_t bytes = entry.dataSize32 != 0 ? entry.dataSize32 : entry.dataSize;
    track->number = number;
    track->mode = mode.mode;
    track->isData = mode.mode != kTrackAudio;
    track->blockSize = static_cast<uint16_t>(entry.blockSize);
    track->length = static_cast<uint32_t>(bytes / entry.blockSize);
    track->preGap = entry.preGap;
    track->startLBA = entry.startAddress;
    if (mode.mode == kTrackAudio)
        track->isrc = IsrcOf(entry);
    track->laterIndexes = QRZLaterIndexes(entry, track->length);
    if (uint64_t{track->startLBA} + track->length + kRunOutBlocks > UINT32_MAX)
        return Refuse(number, "lies beyond any disc");
    PlanLog(pack, "\n  Track %2d : %s%6d ~ %6d [%6d, in %4d]", number, mode.text,
            static_cast<int>(track->startLBA), static_cast<int>(track->startLBA + track->length),
            static_cast<int>(track->length), track->blockSize);
    FilterForDestination(pack, *producer, *track);
    track->producer = std::move(producer);
    return kNone;
}

// Session `number`, whose tracks must begin at `firstTrack`: the sessions name every track
// of the image once, in order, so none is left out or copied twice.
int16_t ImageSession(myBP_Pack& pack, uint16_t number, uint32_t firstTrack) {
    QRZSESSION entry;
    if (pack.srcImage->GetSessionInfo(number, &entry) != kNone || entry.trackCount == 0) {
        engine::DiagLine("copy planning: image session %u has no tracks", number);
        return kNothingToBurn;
    }
    if (entry.firstTrack != firstTrack) {
        engine::DiagLine("copy planning: image session %u begins at track %u, not %u", number,
                         entry.firstTrack, firstTrack);
        return kNothingToBurn;
    }
    const char* type = "";
    const uint16_t format = SessionFormatOfCode(entry.sessionFormat, &type);
    PlanLog(pack, "\n Session %2d :", number);
    PlanLog(pack, "%s", type);
    if (int16_t rc = NewSession(pack, format))
        return rc;
    mySession& session = pack.sessions.back();
    session.startLBA = entry.startAddress;
    PlanLog(pack, "\n  Start LBA : %8u", session.startLBA);
    for (uint16_t i = 0; i < entry.trackCount; ++i) {
        myTrack track;
        if (int16_t rc = ImageTrack(pack, static_cast<uint16_t>(entry.firstTrack + i), &track))
            return rc;
        if (number > 1 && i == 0 && session.startLBA == 0)
            session.startLBA = track.startLBA;
        AddTrack(session, std::move(track));
    }
    return kNone;
}

// Each session ends where the lead-out, lead-in and pre-gap before the next one begin; the
// last one where its last track ends: the image holds that track up to the source's lead-out
// (a run-out it was written with included), so a copy written at once ends where the source
// did. An end before the last track's end would cut it.
int16_t SetSessionEnds(SessionList& sessions) {
    for (size_t i = 1; i < sessions.size(); ++i) {
        const uint32_t gap = i == 1 ? kCopyFirstSessionGap : kCopyLaterSessionGap;
        const myTrack& last = sessions[i - 1].tracks.back();
        if (sessions[i].startLBA < gap ||
            sessions[i].startLBA - gap < uint64_t{last.startLBA} + last.length) {
            engine::DiagLine("copy planning: image session %zu starts at %u, too early", i + 1,
                             sessions[i].startLBA);
            return kNothingToBurn;
        }
        sessions[i - 1].endLBA = sessions[i].startLBA - gap;
    }
    const myTrack& last = sessions.back().tracks.back();
    sessions.back().endLBA = last.startLBA + last.length;
    return kNone;
}

// The image holds each track's blocks as they were read from its source, the last ones of a
// gapless track included. Run-out is taken off only where the image leaves blocks out before
// what follows, as after a track written at once.
void SetRunOuts(SessionList& sessions) {
    for (mySession& session : sessions) {
        for (size_t i = 0; i < session.tracks.size(); ++i) {
            myTrack& track = session.tracks[i];
            const uint64_t end = CopySourceTrackEnd(session, i);
            const uint64_t held = uint64_t{track.startLBA} + track.length;
            const uint64_t missing = end == kSessionEndUnknown || end <= held ? 0 : end - held;
            track.runOut = static_cast<uint8_t>(std::min<uint64_t>(missing, kRunOutBlocks));
        }
    }
}

// A later session the image's disc began track at once has no pre-gap before its first track;
// written at once, a recorder puts one there. Such a copy to a CD is written as its image's
// disc was, track at once.
void TakeImagesWriteMode(myBP_Pack& pack, uint16_t sessions) {
    if (!pack.bSAO || !IsRecorder(FirstDestination(pack)) || pack.shared.maxWriters == 0 ||
        pack.shared.writers[0].mediaProfile > media_profile::kCdLast)
        return;
    for (uint16_t s = 2; s <= sessions; ++s) {
        QRZSESSION entry;
        if (pack.srcImage->GetSessionInfo(s, &entry) == kNone && entry.discAtOnce == 0) {
            PlanLog(pack, "\n Session %2d was written track at once: the copy is too", s);
            pack.bSAO = false;
            return;
        }
    }
}

}  // namespace

int16_t prepareSessionTAODequeByImage(const char* path, myBP_Pack* pack) {
    if (path == nullptr || pack == nullptr)
        return kBadArgument;
    pack->srcImage.reset();
    std::unique_ptr<CDImageFile> image(new (std::nothrow) CDImageFile(false));
    if (!image)
        return kNoMemory;
    if (image->Open(path, false) != kNone) {
        engine::DiagLine("copy planning: %s is no readable image file", path);
        return kNothingToBurn;
    }
    pack->srcImage = std::move(image);
    uint16_t sessions = 0, tracks = 0;
    pack->srcImage->CDImageInfo(&sessions, &tracks);
    PlanLog(*pack, "\n prepareSessionTAODequeByImage()...");
    PlanLog(*pack, "\n Sessions : %2d, Tracks : %2d", sessions, tracks);
    if (sessions == 0) {
        engine::DiagLine("copy planning: %s holds no sessions", path);
        return kNothingToBurn;
    }
    TakeImagesWriteMode(*pack, sessions);
    uint32_t planned = 0;
    for (uint16_t s = 1; s <= sessions; ++s) {
        if (int16_t rc = ImageSession(*pack, s, planned + 1))
            return rc;
        planned += static_cast<uint32_t>(pack->sessions.back().tracks.size());
    }
    if (planned != tracks) {
        engine::DiagLine("copy planning: the sessions of %s name %u of its %u tracks", path,
                         planned, tracks);
        return kNothingToBurn;
    }
    if (int16_t rc = SetSessionEnds(pack->sessions))
        return rc;
    SetRunOuts(pack->sessions);
    const std::string mcn = CatalogueNumberOf(*pack->srcImage->QRZHeader());
    if (!mcn.empty()) {
        PlanLog(*pack, "\n  Catalogue number : %s", mcn.c_str());
        for (mySession& session : pack->sessions)
            session.mcn = mcn;
    }
    PlanLog(*pack, "\n");
    // Before either mode lays the tracks out, which would find the image no plan at all.
    if (int16_t rc = RefuseUnfitPreGaps(pack->sessions))
        return rc;
    if (pack->bSAO)
        return adjustToSAOCDCopy(pack);
    if (!TrackAtOnceToCd(*pack))
        return kNone;
    CDImageFile& source = *pack->srcImage;
    const SourceProbe probe = [&source](const mySession& session, size_t i, uint32_t lba,
                                        uint32_t count) {
        const myTrack& track = session.tracks[i];
        if (lba < track.startLBA)
            return SourceBlocks::Unreadable;
        return ImageTrackBlocks(source, track.number, lba - track.startLBA, count);
    };
    return adjustToTAOCDCopyOfSource(pack, probe);
}
