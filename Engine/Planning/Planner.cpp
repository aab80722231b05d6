#include "Engine/Planning/Planner.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/Burn/CurrentProfile.h"
#include "Engine/DPMs/Tracks/DPM_Blank.h"
#include "Engine/DPMs/UDF/DvdVideoOrder.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/DriveDigests/DriveDigests.h"
#include "Engine/FileTree/FS_List.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/Planning/CopyPlan.h"
#include "Engine/Planning/Destinations.h"
#include "Engine/Planning/Estimates.h"
#include "Engine/Planning/PlanLog.h"
#include "Engine/Planning/ProducerFactory.h"
#include "Engine/Planning/ShortTracks.h"
#include "Engine/Planning/SpaceRefusal.h"
#include "Engine/Planning/VideoCDPlan.h"

using namespace engine_error;

namespace {

constexpr uint16_t kDataBlockBytes = 2048;
constexpr DataDiscFormat kIsoParts = 0x0F00;
constexpr DataDiscFormat kDvdVideoFormat = 64;
constexpr uint32_t kDiscInfoBytes = 3;  // up to the disc status
constexpr uint8_t kDiscComplete = 2;

// What the planning knows of the disc in the first destination.
struct DiscFacts {
    bool known = false;
    bool blank = false;
    bool closed = false;     // disc status complete
    uint16_t nextTrack = 0;  // 0 when the disc could not be read (an image file)
};

DiscFacts ReadDisc(const myBP_Pack& pack) {
    DiscFacts facts;
    const deviceRef first = FirstDestination(pack);
    if (!IsRecorder(first))
        return facts;
    uint8_t firstTrack = 0;
    uint16_t tracks = 0;
    uint8_t raw[kDiscInfoBytes] = {};
    if (getSimpleDiscInfo(first, &firstTrack, nullptr, &tracks, nullptr, &facts.blank, raw,
                          sizeof raw) != 0)
        return facts;
    facts.known = true;
    facts.closed = (raw[2] & 0x03) == kDiscComplete;
    // A disc written in place keeps its one track: the burn writes within it, adds none.
    facts.nextTrack = media_profile::IsOverwritable(pack.shared.writers[0].mediaProfile)
                          ? std::max<uint16_t>(firstTrack, 1)
                          : static_cast<uint16_t>(firstTrack + tracks);
    return facts;
}

const char* MediumName(uint16_t profile) {
    if (media_profile::IsDvdProfile(profile))
        return "DVD";
    return profile <= media_profile::kCdLast ? "CD" : "disc";
}

// A closed CD or write-once DVD takes no more sessions: refused before the planning waits for
// a writable address that will never come. A sequential DVD-RW is written at once, which only a
// blank disc allows (and which closes it).
int16_t CheckDiscTakesSession(const DiscFacts& disc, uint16_t medium) {
    if (!disc.known || media_profile::IsOverwritable(medium))
        return kNone;
    if (disc.closed) {
        engine::DiagLine("planning: the %s in the recorder is closed and takes no more sessions",
                         MediumName(medium));
        return kNothingToBurn;
    }
    if (medium == media_profile::kDvdMinusRwSequential && !disc.blank) {
        engine::DiagLine(
            "planning: a sequential DVD-RW is written at once, which needs a blank disc");
        return kNothingToBurn;
    }
    return kNone;
}

// Where a new session goes on the first destination's medium. An address the recorder never
// reports is 0 only on a blank disc: anywhere else a session at 0 could not be read back.
int16_t SessionStart(const myBP_Pack& pack, const DiscFacts& disc, uint16_t profile,
                     uint32_t* start) {
    *start = 0;
    const deviceRef first = FirstDestination(pack);
    if (!IsRecorder(first))
        return kNone;
    if (int16_t rc = CheckDiscTakesSession(disc, pack.shared.writers[0].mediaProfile))
        return rc;
    // The recorder's track on an overwritable disc spans what was formatted, not what is used:
    // a session goes behind what the disc holds, but a DVD-Video layout, which players look for
    // at the disc's start, is written over it.
    if (media_profile::IsOverwritable(profile)) {
        *start = pack.dataDiscFormat == kDvdVideoFormat ? 0 : pack.dvdPlusRWUsedBlocks;
        return kNone;
    }
    uint32_t address = 0;
    if (getNWA(first, &address, nullptr, kNextWritableWaitSeconds, profile) == 0) {
        *start = address;
        return kNone;
    }
    if (disc.known && disc.blank)
        return kNone;
    engine::DiagLine(
        "planning: the recorder reports no next writable address on a disc that "
        "is not blank");
    return kNothingToBurn;
}

int16_t NewSession(myBP_Pack& pack, bool sessionAtOnce, uint16_t format, uint32_t start) {
    if (appendNewSession(&pack.sessions, sessionAtOnce, format) == 0)
        return kNoMemory;
    pack.sessions.back().startLBA = start;
    return kNone;
}

int16_t PlanData(myBP_Pack& pack, const DiscFacts& disc, uint16_t* nextNumber) {
    uint32_t start = 0;
    if (int16_t rc = SessionStart(pack, disc, pack.shared.writers[0].mediaProfile, &start))
        return rc;
    if (int16_t rc = NewSession(pack, pack.bSAO, kSessionCdRom, start))
        return rc;
    return appendDataDPM(&pack, start, nextNumber);
}

// CD-Text goes into the lead-in of a disc written at once, or into an image file.
int16_t AddCDText(myBP_Pack& pack, bool atOnce, uint16_t trackOffset) {
    const bool toImage = FirstDestination(pack) == kImageFileDeviceRef;
    if (!pack.bEncodeCDText || !(atOnce || toImage))
        return kNone;
    return generateCDTEXTRawData(&pack, trackOffset);
}

int16_t PlanAudio(myBP_Pack& pack, const DiscFacts& disc, uint16_t* nextNumber) {
    uint32_t start = 0;
    if (int16_t rc = SessionStart(pack, disc, 0, &start))
        return rc;
    if (int16_t rc = NewSession(pack, pack.bSAO, kSessionCdRom, start))
        return rc;
    if (int16_t rc = appendAudioDPM(&pack, nextNumber))
        return rc;
    return AddCDText(pack, pack.bSAO && start == 0, 0);
}

int16_t PlanMixedMode(myBP_Pack& pack, uint16_t* nextNumber) {
    if (int16_t rc = NewSession(pack, pack.bSAO, kSessionCdRom, 0))
        return rc;
    if (int16_t rc = appendDataDPM(&pack, 0, nextNumber))
        return rc;
    if (int16_t rc = appendAudioDPM(&pack, nextNumber))
        return rc;
    return AddCDText(pack, pack.bSAO, 1);
}

int16_t PlanCDExtra(myBP_Pack& pack, uint16_t* nextNumber) {
    if (int16_t rc = NewSession(pack, pack.bSAO, kSessionCdRomXA, 0))
        return rc;
    if (int16_t rc = appendAudioDPM(&pack, nextNumber))
        return rc;
    const uint32_t start = CDExtraDataStart(pack.sessions.back(), DiscWrittenAtOnce(pack));
    if (int16_t rc = NewSession(pack, pack.bSAO, kSessionCdRomXA, start))
        return rc;
    if (int16_t rc = appendDataDPM(&pack, start, nextNumber))
        return rc;
    return AddCDText(pack, pack.bSAO, 0);
}

int16_t PlanQuickErase(myBP_Pack& pack) {
    if (int16_t rc = NewSession(pack, true, kSessionCdRom, 0))
        return rc;
    return appendBlankDataDPM(&pack, kDataBlockBytes, pack.dvdPlusRWEraseBlocks);
}

int16_t PlanLayout(myBP_Pack& pack, uint32_t layout) {
    DiscFacts disc;
    if (layout != kLayoutDeviceCopy)
        disc = ReadDisc(pack);
    uint16_t nextNumber = disc.nextTrack;
    switch (layout) {
        case kLayoutData:
        case kLayoutMP3:
            return PlanData(pack, disc, &nextNumber);
        case kLayoutAudio:
        case kLayoutLiveAudio:
            return PlanAudio(pack, disc, &nextNumber);
        case kLayoutMixedMode:
            return PlanMixedMode(pack, &nextNumber);
        case kLayoutCDExtra:
            return PlanCDExtra(pack, &nextNumber);
        case kLayoutVCD:
        case kLayoutSVCD:
            return prepareDPMs4VCD(&pack, layout == kLayoutVCD);
        case kLayoutVCDSlideShow:
        case kLayoutSVCDSlideShow:
            return kNone;
        case kLayoutDeviceCopy:
            return PlanDiscCopy(&pack);
        case kLayoutQuickErase:
            return PlanQuickErase(pack);
        default:
            return kBadArgument;
    }
}

bool PlacedForImage(uint32_t layout) {
    return (layout >= kLayoutData && layout <= kLayoutMP3) || layout == kLayoutLiveAudio;
}

// Hands the generator's file locations and the track's place to the verify pass.
void KeepForVerify(myBP_Pack& pack, DPM_FileSystem_Base& generator, const myTrack& track) {
    BP_RuntimeSharedData& shared = pack.shared;
    if (pack.dstCount != 1 || shared.verifyType == 0 || shared.maxWriters == 0)
        return;
    if (shared.verifyType == 2) {
        FS_FileLocList* list = nullptr;
        generator.GetFileLocList(&list);
        shared.fileLocList.reset(list);
    }
    BP_WriterRTInfo& writer = shared.writers[0];
    writer.startVerifyLBA = track.startLBA;
    writer.totalVerifyBlks = track.length;
    writer.deviceRef = pack.dstDriveList[0];
}

}  // namespace

uint16_t AudioPreGap(bool firstOfList, bool firstSession, int16_t pauseSeconds) {
    if (firstOfList && firstSession)
        return kFirstAudioPreGap;
    const uint32_t blocks =
        static_cast<uint32_t>(std::max<int16_t>(pauseSeconds, 0)) * kBlocksPerSecond;
    return static_cast<uint16_t>(std::min<uint32_t>(blocks, UINT16_MAX));
}

uint32_t CDExtraDataStart(const mySession& audio, bool atOnce) {
    // A track written track at once behind another starts after that one's two run-out blocks.
    const uint32_t runOut = atOnce ? 0 : kRunOutBlocks;
    uint64_t start = kSessionToSessionBlocks;
    for (size_t i = 0; i < audio.tracks.size(); ++i)
        start += audio.tracks[i].length + (i == 0 ? 0 : audio.tracks[i].preGap + runOut);
    return static_cast<uint32_t>(std::min<uint64_t>(start, UINT32_MAX));
}

namespace {

// The titles of the folders at the top of `tree`.
std::vector<std::string_view> RootFolderTitles(FS_Tree* tree) {
    std::vector<std::string_view> titles;
    FS_Node* root = GetRootTreeNode(tree);
    for (uint32_t i = 0; i < GetNumberOfChildren(root); ++i) {
        const FS_Node* child = GetChildNodeAtIndex(root, i);
        if (child != nullptr && child->IsFolder())
            titles.emplace_back(child->GetTitle());
    }
    return titles;
}

// Layouts no generator writes as asked: a format without one, and a DVD-Video layout whose
// VIDEO_TS folder players would not find.
int16_t RefuseUnwritableLayout(const myBP_Pack& pack) {
    if (!IsWrittenDataFormat(pack.dataDiscFormat)) {
        PlanLog(pack, "\n Data disc format %u is not written.", pack.dataDiscFormat);
        return kFormatNotWritten;
    }
    if (pack.dataDiscFormat == kDvdVideoFormat &&
        dvdvideo::HasMiscasedVideoTs(RootFolderTitles(pack.dataTree))) {
        PlanLog(pack, "\n The DVD-Video folder is not named VIDEO_TS in capitals.");
        return kVideoTsNotCapitals;
    }
    const auto file = OversizedFileOfFormat(pack.dataTree, pack.dataDiscFormat, &pack.bPrepareStop);
    if (pack.bPrepareStop.load(std::memory_order_acquire))
        return kPrepareStopped;
    if (file) {
        PlanLog(pack, "\n %s", OversizedFileText(*file).c_str());
        return RefuseOversizedFile(*file);
    }
    return kNone;
}

// A layout with more items than the file system can list says so; any other generator that
// made no blocks leaves nothing to burn.
int16_t TooManyItemsOf(const DPM_FileSystem_Base& generator) {
    const int why = generator.LayoutError();
    return why == engine_error::kIsoTooManyFolders || why == engine_error::kHfsTooManyItems
               ? static_cast<int16_t>(why)
               : kNothingToBurn;
}

}  // namespace

int16_t appendDataDPM(myBP_Pack* pack, uint32_t start, uint16_t* nextNumber) {
    if (pack == nullptr || pack->sessions.empty() || nextNumber == nullptr)
        return kBadArgument;
    PlanLog(*pack, "\n\n ------ Append Data Track ------");
    if (int16_t rc = RefuseUnwritableLayout(*pack))
        return rc;
    const bool xa = pack->bISO9660XA && (pack->dataDiscFormat & kIsoParts) != 0;
    std::unique_ptr<DPM_FileSystem_Base> generator =
        generateDataDPM(pack->dataDiscFormat, pack->dataTree, start, pack->bAppendAppleExt,
                        pack->bISO9660XA, pack->isoVolumeNames);
    if (!generator)
        return kNothingToBurn;
    myTrack track;
    track.mode = xa ? kTrackMode2Form1 : kTrackMode1;
    uint16_t blockSize = trackMode2BlockSize(track.mode, pack->bSAO);
    generator->StopWhen(&pack->bPrepareStop);
    track.length = generator->PrepareAll(&blockSize, nullptr, nullptr);
    if (generator->StopAsked())
        return kPrepareStopped;
    if (track.length == 0) {
        engine::DiagLine("planning: the data track's generator prepared no blocks");
        return TooManyItemsOf(*generator);
    }
    track.number = (*nextNumber)++;
    track.blockSize = blockSize;
    track.isData = 1;
    track.startLBA = start;
    track.discFormat = pack->dataDiscFormat;
    KeepForVerify(*pack, *generator, track);
    tellNameChanges(*pack, generator->NameChanges());
    track.producer = std::move(generator);

    mySession& session = pack->sessions.back();
    session.blocks += track.length;
    session.startLBA = start;
    if (xa)
        session.format = kSessionCdRomXA;
    PlanLog(*pack, "\n%6u ~ %6u = %6u, %s", start, start + track.length, track.length,
            xa ? "Mode 2 form 1 data" : "Mode 1 data");
    session.tracks.push_back(std::move(track));
    return kNone;
}

int16_t appendAudioDPM(myBP_Pack* pack, uint16_t* nextNumber) {
    if (pack == nullptr || pack->sessions.empty() || pack->trackList == nullptr ||
        nextNumber == nullptr)
        return kBadArgument;
    PlanLog(*pack, "\n---- Append Audio Track(s) ----");
    FS_List& list = *pack->trackList;
    mySession& session = pack->sessions.back();
    float gain = 1.0f;
    for (uint32_t i = 0; i < list.SizeOfList(); ++i) {
        if (pack->bPrepareStop.load(std::memory_order_acquire))
            return kPrepareStopped;
        FS_Node* node = list.NodeAtIdx(static_cast<uint32_t>(i));
        if (node == nullptr)
            continue;
        // A node without a record or gain plays at the gain of the track before it.
        if (const auto* info = static_cast<const AudioTrackInfo*>(node->UsrData());
            info != nullptr && info->gain != 0.0f)
            gain = info->gain;
        FactoryResult made = generateAudioDPM(node->GetFullPathName(), gain);
        if (!made.supported)
            return kNothingToBurn;
        if (!made.producer)
            continue;
        myTrack track;
        uint16_t blockSize = 0;
        track.length = made.producer->PrepareAll(&blockSize, nullptr, nullptr);
        if (track.length == 0) {
            engine::DiagLine("planning: %s cannot be decoded", node->GetFullPathName());
            return kNothingToBurn;
        }
        track.number = (*nextNumber)++;
        track.mode = kTrackAudio;
        track.blockSize = blockSize;
        track.preGap = AudioPreGap(i == 0, session.number == 1, node->GetPauseLength());
        track.producer = std::move(made.producer);
        session.blocks += track.length;
        const uint32_t length = track.length;
        PlanLog(*pack, "\n%2u: %2u:%2u:%2u[%6u], %s", track.number, length / 4500,
                (length / 75) % 60, length % 75, length, "Audio");
        session.tracks.push_back(std::move(track));
    }
    return kNone;
}

int16_t appendBlankDataDPM(myBP_Pack* pack, uint16_t blockSize, uint32_t blocks) {
    if (pack == nullptr || pack->sessions.empty())
        return kBadArgument;
    mySession& session = pack->sessions.back();
    myTrack track;
    track.number = static_cast<uint16_t>(session.tracks.size() + 1);
    track.mode = blockSize == kDataBlockBytes ? kTrackMode1 : kTrackMode2Form1;
    track.blockSize = blockSize;
    track.length = blocks;
    track.isData = 1;
    try {
        track.producer = std::make_unique<DPM_Blank>(blockSize, blocks);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    uint16_t prepared = blockSize;
    track.producer->PrepareAll(&prepared, nullptr, nullptr);
    session.blocks += blocks;
    session.tracks.push_back(std::move(track));
    return kNone;
}

namespace {

using media_profile::IsCdProfile;

// A plan that only a CD can take: a CD in the recorder, or content no other disc carries.
bool CdOnlyPlan(const myBP_Pack& pack) {
    if (FirstDestination(pack) != kImageFileDeviceRef &&
        IsCdProfile(pack.shared.writers[0].mediaProfile))
        return true;
    return onlyACdHolds(pack);
}

// A CD plan that passes the last address a CD carries is refused before anything is written.
int16_t RefuseBeyondCd(myBP_Pack& pack) {
    if (!CdOnlyPlan(pack))
        return kNone;
    const uint64_t end = plannedEndBlock(pack);
    if (end <= kCdRoomBlocks)
        return kNone;
    return refuseLayoutPastDisc(pack, end, kCdRoomBlocks);
}

// Blocks between the end of `before` and the start of `track` on the disc an image stands for.
// Track at once, a recorder ends each track in run-out, then gives a track after data two
// seconds of pre-gap (an audio track so placed takes them as its pre-gap) and an audio track
// after audio its pause. At once, the tracks of an audio session follow each other behind
// their pauses; a session that begins with data ends every track in run-out, its data track
// two seconds later, as its cue sheet writes them.
uint32_t GapOnDisc(const myTrack& before, myTrack& track, bool atOnce, bool dataSession) {
    if (atOnce && !dataSession)
        return track.preGap;
    if (atOnce)
        return kRunOutBlocks + (before.isData ? kFirstAudioPreGap : 0) + track.preGap;
    if (!before.isData)
        return kRunOutBlocks + (track.isData ? 0 : track.preGap);
    if (!track.isData)
        track.preGap = kFirstAudioPreGap;
    return kRunOutBlocks + kFirstAudioPreGap;
}

}  // namespace

int adjustTAODequeForWriteToCDImage(myBP_Pack* pack) {
    if (pack == nullptr)
        return 0;
    const bool atOnce = DiscWrittenAtOnce(*pack);
    uint16_t number = 0;
    for (mySession& session : pack->sessions) {
        const bool dataSession = !session.tracks.empty() && session.tracks.front().isData;
        uint64_t position = session.startLBA;
        const myTrack* previous = nullptr;
        for (myTrack& track : session.tracks) {
            if (previous != nullptr)
                position += GapOnDisc(*previous, track, atOnce, dataSession);
            track.startLBA = static_cast<uint32_t>(position);
            track.number = number++;
            position += track.length;
            previous = &track;
        }
        // The image ends a session where its last track ends: the run-out that a session
        // beginning with data ends in at once is held as that track's last blocks.
        if (atOnce && dataSession && IsOwnImageOfCd(*pack)) {
            if (int16_t rc = appendZeroBlocks(session, session.tracks.back(), kRunOutBlocks))
                return rc;
        }
    }
    return 0;
}

int16_t generateDPMLists(BPRef ref) {
    myBP_Pack* pack = getValidBP_Pack(ref);
    if (pack == nullptr)
        return kBadArgument;
    pack->sessions.clear();
    pack->shared.fileLocList.reset();
    pack->shared.spaceShortfall = {};
    pack->shared.nameChanges = {};
    pack->shared.trackAtOncePoints = {};
    if (pack->shared.maxWriters == 0)
        return kBadArgument;
    const uint32_t layout = LayoutTypeOf(pack->burnType);
    if (int16_t rc = PlanLayout(*pack, layout))
        return rc;
    // An image lays its tracks out as they are long on the disc, short ones raised.
    if (int16_t rc = padShortCDTracks(pack))
        return rc;
    if (int16_t rc = holdVideoCDRunOutInImage(pack))
        return rc;
    if (PlacedForImage(layout) && FirstDestination(*pack) == kImageFileDeviceRef) {
        if (int16_t rc = static_cast<int16_t>(adjustTAODequeForWriteToCDImage(pack)))
            return rc;
    }
    return RefuseBeyondCd(*pack);
}

int16_t prepareDPMs(BPRef ref) {
    myBP_Pack* pack = getValidBP_Pack(ref);
    if (pack == nullptr)
        return kBadBurnHandle;
    int16_t rc = kNone;
    try {
        rc = generateDPMLists(ref);
    } catch (const std::bad_alloc&) {
        rc = kNoMemory;
    }
    if (rc != kNone) {
        // Nothing of a refused plan may reach a disc.
        pack->sessions.clear();
        pack->shared.fileLocList.reset();
        // A copy source that cannot be used is nothing to burn, whatever its planner said;
        // refusals that name their own reason reach the windows as they are.
        const bool copy = LayoutTypeOf(pack->burnType) == kLayoutDeviceCopy;
        const bool named = rc == kNoMemory || rc == kFormatNotWritten ||
                           rc == kVideoTsNotCapitals || rc == engine_error::kFileTooLarge ||
                           rc == engine_error::kIsoTooManyFolders ||
                           rc == engine_error::kHfsTooManyItems;
        const bool copyReason = rc == engine_error::kCopyWouldMoveSession ||
                                rc == engine_error::kCopyNeedsSessionAtOnce ||
                                rc == engine_error::kCopyPreGapCannotFit ||
                                rc == engine_error::kCopyNotForDvd;
        if (rc == kPrepareStopped || rc == engine_error::kLayoutDoesNotFit || (copy && copyReason))
            return rc;
        return named && !copy ? rc : kNothingToBurn;
    }
    calculateCacheSize(pack);
    return kNone;
}
