#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/DPM_RawDataFile.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Planning/CopyCodes.h"
#include "Engine/Planning/CopyPlanParts.h"
#include "Engine/Planning/PlanLog.h"
#include "Engine/Planning/Planner.h"
#include "Engine/Queries/DiscQueries.h"

using namespace engine_error;
using namespace copyplan;

namespace {

constexpr uint32_t kPlainBlockBytes = 2048;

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

namespace {

int16_t PlanSource(myBP_Pack* pack) {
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
    if (rc == kNone)
        rc = RefuseIndexesTrackAtOnce(*pack);
    // No way of writing fits a DVD to what it does not take: that is told before a reason
    // of how the copy is written, from as much of the source as was planned.
    const bool howWritten =
        rc == kCopyNeedsSessionAtOnce || rc == kCopyWouldMoveSession || rc == kCopyPreGapCannotFit;
    if (rc == kNone || howWritten) {
        if (const int16_t dvd = RefuseCopyOntoDvd(*pack); dvd != kNone)
            return dvd;
    }
    return rc;
}

// Every destination writes a CD session at once.
bool DestinationsWriteAtOnce(const myBP_Pack& pack) {
    if (pack.dstCount == 0 || WritesContinue(pack))
        return false;
    for (uint16_t i = 0; i < pack.dstCount; ++i) {
        if (!GDT_DriveWritesCdAtOnce(pack.dstDriveList[i]))
            return false;
    }
    return true;
}

}  // namespace

int16_t PlanDiscCopy(myBP_Pack* pack) {
    if (pack == nullptr)
        return kBadArgument;
    if (WritesContinue(*pack))
        pack->bSAO = false;
    const bool trackAtOnce = TrackAtOnceToCd(*pack);
    int16_t rc = PlanSource(pack);
    // What a copy track at once cannot keep where its source has it (an index point, a
    // pre-gap's sound) is written at once where every recorder can; elsewhere refused.
    if (rc != kCopyNeedsSessionAtOnce || !trackAtOnce || !DestinationsWriteAtOnce(*pack))
        return rc;
    PlanLog(*pack, "\n The copy is written at once: track at once would not keep its source\n");
    engine::DiagLine("copy planning: written at once, as track at once would not keep the source");
    pack->sessions.clear();
    pack->sourceIndexes.clear();
    pack->shared.trackAtOncePoints = {};
    pack->bSAO = true;
    return PlanSource(pack);
}
