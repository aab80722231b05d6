#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/CueSheet/BinCue_Parser.h"
#include "Engine/DPMs/Tracks/DPM_RawDataFile.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Planning/CopyCodes.h"
#include "Engine/Planning/CopyPlanParts.h"
#include "Engine/Planning/PlanLog.h"
#include "Engine/Planning/Planner.h"

using namespace engine_error;
using namespace copyplan;

namespace {

constexpr uint32_t kPlainBlockBytes = 2048;

// The sheet's path with its last three characters, whatever their case, made "bin".
std::string BinPathOf(const std::string& cuePath) {
    return cuePath.substr(0, cuePath.size() - 3) + "bin";
}

// A sheet track as the plan takes it; false for a Mode 2 track whose file holds no
// sub-headers (2048-byte sectors), which no Mode 2 block size can be read from.
bool SheetTrack(const myBP_Pack& pack, const BinQ_Track& sheet, myTrack* track) {
    switch (sheet.mode) {
        case 0:
            track->mode = kTrackAudio;
            track->blockSize = 2352;
            track->preGap = kFirstAudioPreGap;
            return true;
        case 1:
            track->mode = kTrackMode1;
            track->blockSize = 2048;
            track->isData = 1;
            return true;
        case 2:
            track->mode = pack.bSAO ? kTrackMode2 : kTrackMode2Form2SubHeader;
            track->blockSize = pack.bSAO ? 2336 : 2332;
            track->isData = 1;
            return sheet.blockSize == 2352;
        default:
            return false;
    }
}

int16_t BinCueTracks(myBP_Pack& pack, const BinQ_Session& sheet, const std::string& bin) {
    mySession& session = pack.sessions.back();
    for (uint16_t i = 0; i < sheet.trackCount; ++i) {
        const BinQ_Track& entry = sheet.tracks[i];
        myTrack track;
        if (!SheetTrack(pack, entry, &track)) {
            engine::DiagLine("copy planning: cue sheet track %u cannot be copied", i + 1u);
            return kNoMemory;
        }
        track.number = static_cast<uint16_t>(i + 1);
        track.length = entry.length;
        track.startLBA = entry.startBlock;
        // The bin holds every block up to the next track's pre-gap; only the session's planned
        // end lies two blocks beyond its last track.
        if (i + 1 < sheet.trackCount)
            track.runOut = 0;
        track.producer = std::make_unique<DPM_RawDataFile>(
            bin.c_str(), track.blockSize, entry.length, entry.byteOffset, entry.blockSize);
        uint16_t blockSize = track.blockSize;
        if (track.producer->PrepareAll(&blockSize, nullptr, nullptr) == 0) {
            engine::DiagLine("copy planning: %s cannot be read", bin.c_str());
            return kNoMemory;
        }
        if (i == 0) {
            session.startLBA = track.startLBA;
            session.endLBA = session.startLBA + sheet.totalBlocks;
            LogSession(pack, 1, session);
        }
        LogTrack(pack, track.number, track);
        AddTrack(session, std::move(track));
    }
    return kNone;
}

// A disk image holds every block it is said to: its last one may be short, none may be
// missing. A file too short is not the disc (a compressed container, a truncated copy); read
// as one, it would be burnt padded with zeros.
bool HoldsItsBlocks(const std::string& path, uint32_t blocks) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || info.st_size < 0)
        return false;
    return static_cast<uint64_t>(info.st_size) > (uint64_t{blocks} - 1) * kPlainBlockBytes;
}

}  // namespace

int16_t prepareSessionTAODequeByDMGFile(myBP_Pack* pack) {
    if (pack == nullptr || pack->srcImagePath.empty() || pack->srcImageBlocks == 0)
        return kBadArgument;
    if (!HoldsItsBlocks(pack->srcImagePath, pack->srcImageBlocks)) {
        engine::DiagLine("copy planning: %s holds fewer than %u blocks", pack->srcImagePath.c_str(),
                         pack->srcImageBlocks);
        return kNothingToBurn;
    }
    myTrack track;
    track.producer = std::make_unique<DPM_RawDataFile>(pack->srcImagePath.c_str(), kPlainBlockBytes,
                                                       pack->srcImageBlocks, 0, kPlainBlockBytes);
    track.blockSize = kPlainBlockBytes;
    track.length = track.producer->PrepareAll(&track.blockSize, nullptr, nullptr);
    if (track.length == 0 || track.length > UINT32_MAX - kRunOutBlocks) {
        engine::DiagLine("copy planning: %s cannot be read", pack->srcImagePath.c_str());
        return kNothingToBurn;
    }
    PlanLog(*pack, "\n prepareSessionTAODequeByDMGFile()...");
    if (int16_t rc = NewSession(*pack, kSessionCdRom))
        return rc;
    track.number = 1;
    track.mode = kTrackMode1;
    track.preGap = kFirstAudioPreGap;
    track.isData = 1;
    PlanLog(*pack, "\n   Track 1 : (Mode 1), 0 ~ %6d [%6d, in 2,048]\n",
            static_cast<int>(track.length), static_cast<int>(track.length));
    mySession& session = pack->sessions.back();
    session.endLBA = track.length + kRunOutBlocks;
    AddTrack(session, std::move(track));
    return TrackAtOnceToCd(*pack) ? adjustToTAOCDCopy(pack) : kNone;
}

int16_t prepareSessionTAODequeByBinCue(myBP_Pack* pack) {
    if (pack == nullptr || pack->srcImagePath.size() < 3)
        return kBadArgument;
    BinCue_Parser parser;
    BinQ_Session* parsed = nullptr;
    if (parser.init(pack->srcImagePath.c_str()) != 0 || parser.getSessionInfo(&parsed) != 0 ||
        parsed == nullptr) {
        engine::DiagLine("copy planning: %s cannot be parsed", pack->srcImagePath.c_str());
        return kNoMemory;
    }
    const std::unique_ptr<BinQ_Session, MallocFree> sheet(parsed);
    if (sheet->trackCount == 0)
        return kNoMemory;
    const uint64_t end = uint64_t{sheet->tracks[0].startBlock} + sheet->totalBlocks;
    if (end > UINT32_MAX - kRunOutBlocks)
        return kNoMemory;
    const uint16_t format = sheet->mode2Tracks != 0 ? kSessionCdRomXA : kSessionCdRom;
    if (int16_t rc = NewSession(*pack, format))
        return rc;
    if (int16_t rc = BinCueTracks(*pack, *sheet, BinPathOf(pack->srcImagePath)))
        return rc;
    mySession& session = pack->sessions.back();
    session.blocks = sheet->totalBlocks;
    session.endLBA = sheet->totalBlocks + kRunOutBlocks;
    return TrackAtOnceToCd(*pack) ? adjustToTAOCDCopy(pack) : kNone;
}

int16_t prepareSessionTAODequeByImageFile(myBP_Pack* pack) {
    if (pack == nullptr)
        return kBadArgument;
    switch (pack->srcImageKind) {
        case kSourceOwnImage:
            return prepareSessionTAODequeByImage(pack->srcImagePath.c_str(), pack);
        case kSourceBinCue:
            return prepareSessionTAODequeByBinCue(pack);
        default:
            if (pack->srcImageKind >= kSourceDiskImageFirst &&
                pack->srcImageKind <= kSourceDiskImageLast)
                return prepareSessionTAODequeByDMGFile(pack);
            return kNone;
    }
}

int16_t PlanDiscCopy(myBP_Pack* pack) {
    if (pack == nullptr)
        return kBadArgument;
    if (WritesContinue(*pack))
        pack->bSAO = false;
    int16_t rc = kNone;
    if (pack->srcDeviceRef == kImageFileDeviceRef)
        rc = prepareSessionTAODequeByImageFile(pack);
    else if (DC_MacX_IsPureReader(pack->srcDeviceRef))
        rc = prepareSessionTAODequeByBSD(pack->srcDeviceRef, pack);
    else
        rc = prepareSessionTAODequeByMMC(pack->srcDeviceRef, pack);
    if (rc == kNone)
        rc = RefuseUnfitPreGaps(pack->sessions);
    if (rc == kNone)
        ApplyCarriedDiscCodes(*pack);
    return rc;
}
