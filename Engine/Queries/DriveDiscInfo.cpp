// The disc description of a drive that takes commands.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Clock.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnPlan.h"
#include "Engine/Burn/CurrentProfile.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/Device/UsedSpaceScan.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"
#include "Engine/Queries/QueryHelpers.h"

using namespace engine::queries;
using byteorder::LoadBE32;

namespace {

// Builds a disc's description from the drive's own answers and answers a few questions about a
// finished description. After a wait for the drive, the disc information gives the range of
// tracks, a query per track fills in the entries, and the free blocks come from the lead-out limit
// or a further track query. Written DVDs that can be rewritten then replace some of these figures
// and may change a local copy of the status byte, so the status fields are set last. The low two
// bits of that byte mean 0 blank, 1 appendable, 2 complete.
constexpr uint16_t kReadyTries = 30;
constexpr uint16_t kDiscInfoBytes = 48;
constexpr uint16_t kTrackInfoBytes = 64;
constexpr uint16_t kTocBytes = 2048;
constexpr uint8_t kUnknownMode = 255;
constexpr uint8_t kNoDiscType = 0xFF;
constexpr int kLeadInOffset = 150;

// Disc type (A0 PSEC) per session number 1-99; FFh where the TOC has none.
using SessionDiscTypes = std::array<uint8_t, 100>;

// A failed TOC read is not passed on: the types stay FFh, and TrackMode then reports an unknown
// mode for tracks whose own answer leaves the mode open.
SessionDiscTypes ReadSessionDiscTypes(deviceRef ref) {
    SessionDiscTypes types;
    types.fill(kNoDiscType);
    std::array<uint8_t, kTocBytes> toc{};
    const int16_t code =
        InterfaceFirst(DC_MacX_ReadTOC(ref, 1, 2, 0, toc.data(), kTocBytes, nullptr),
                       [&] { return MMC_GetTOC(ref, toc.data(), kTocBytes, 2, 0, 1, nullptr); });
    if (code != engine_error::kNone)
        return types;
    // The length field does not count its own two bytes. A length of 46 gives end 48, which holds
    // four 11-byte entries at 4, 15, 26 and 37; the cap keeps a longer TOC inside the buffer.
    const size_t end = std::min<size_t>(kTocBytes, size_t{byteorder::LoadBE16(toc.data())} + 2);
    for (size_t at = 4; at + 11 <= end; at += 11) {
        const uint8_t session = toc[at];
        if (toc[at + 3] == 0xA0 && session >= 1 && session < types.size())
            types[session] = toc[at + 9];
    }
    return types;
}

int16_t ReadTrackInfo(deviceRef ref, uint8_t track, uint8_t* answer, bool interfaceOnly) {
    // Cleared first, so that fields a short answer does not reach read as zero.
    std::memset(answer, 0, kTrackInfoBytes);
    const int16_t code = DC_MacX_ReadTrackInfo(ref, 1, track, answer, kTrackInfoBytes, nullptr);
    // The direct command below is sent only when the shared interface hands the query back; its
    // other codes, errors included, are final.
    if (interfaceOnly || code != kQuerySendItYourself)
        return code;
    return MMC_GetTrackInfo(ref, track, answer, kTrackInfoBytes, nullptr);
}

// Free blocks of a track, asked of the shared interface alone; 0 when it does not answer.
uint32_t FreeBlocksOfTrack(deviceRef ref, uint8_t track) {
    uint8_t answer[kTrackInfoBytes];
    return ReadTrackInfo(ref, track, answer, true) == engine_error::kNone ? LoadBE32(answer + 16)
                                                                          : 0;
}

// Gives 0 for audio, 8 for data mode 1, 9 for data mode 2 and 255 when the mode stays unknown. The
// data bit is tested first because the mode nibble counts for data tracks alone.
uint16_t TrackMode(const uint8_t* answer, const SessionDiscTypes& types, uint8_t session) {
    if ((answer[5] & 0x04) == 0)
        return 0;
    switch (answer[6] & 0x0F) {
        case 1:
            return 8;
        case 2:
            return 9;
        // The track does not tell its mode, so the disc type of its session decides: 00h gives 8,
        // 10h or 20h gives 9, and a session missing from the TOC gives 255.
        case 0x0F: {
            const uint8_t type = session < types.size() ? types[session] : kNoDiscType;
            if (type == 0x00)
                return 8;
            return type == 0x10 || type == 0x20 ? 9 : kUnknownMode;
        }
        default:
            return kUnknownMode;
    }
}

// Expects a zeroed record with trackCount set. The first track query that fails ends the work with
// the record partly filled, and the caller must free it.
int16_t FillTracks(deviceRef ref, uint8_t first, GDT_DiscInfo* info) {
    const SessionDiscTypes types = ReadSessionDiscTypes(ref);
    uint32_t sessionBlocks = 0;
    for (uint16_t i = 0; i < info->trackCount; ++i) {
        uint8_t answer[kTrackInfoBytes];
        const int16_t code = ReadTrackInfo(ref, static_cast<uint8_t>(first + i), answer, false);
        if (code != engine_error::kNone)
            return code;
        GDT_OneTrack& t = info->tracks[i];
        t.sessionIdx = answer[3];
        t.trackIdx = answer[2];
        t.startLBA = LoadBE32(answer + 8);
        t.length = LoadBE32(answer + 24);
        t.mode = TrackMode(answer, types, answer[3]);
        if (t.mode == 0)
            ++info->audioTrackCount;
        info->maxTrackBlocks = std::max(info->maxTrackBlocks, t.length);
        const bool sameSession = i > 0 && info->tracks[i - 1].sessionIdx == t.sessionIdx;
        // The sum restarts when the session number changes. Tracks of 1000 and 500 blocks make a
        // largest session of 1500 in one session, but of 1000 in two.
        sessionBlocks = (sameSession ? sessionBlocks : 0) + t.length;
        info->maxSessionBlocks = std::max(info->maxSessionBlocks, sessionBlocks);
        // The last track wins, so this is where the written area ends and not a sum of lengths: a
        // last track at 12400 with 500 blocks gives 12900, gaps between sessions included.
        info->usedBlocks = t.startLBA + t.length;
    }
    return engine_error::kNone;
}

uint32_t FreeBlocks(deviceRef ref, const uint8_t* discInfo, bool blank, uint16_t profile,
                    uint8_t lastTrack) {
    using namespace media_profile;
    if ((discInfo[2] & 3) == 2)
        return 0;
    if (blank && !media_profile::IsDvdProfile(profile)) {
        // Bytes 21-23 are where the lead-out may start at the latest; the program area
        // begins 150 blocks into that count.
        const int leadOut = discInfo[21] * 4500 + discInfo[22] * 75 + discInfo[23];
        // A latest lead-out of 79:59:74 is 355500 + 4425 + 74 = 359999, which leaves 359849
        // blocks. An answer of zeros gives 0 instead of wrapping round.
        return leadOut > kLeadInOffset ? static_cast<uint32_t>(leadOut - kLeadInOffset) : 0;
    }
    if (blank)
        return FreeBlocksOfTrack(ref, 1);
    if (IsOverwritable(profile) || profile == kDvdMinusRwSequential)
        return FreeBlocksOfTrack(ref, 1);
    // The free space is the track after the last written one. When the last session is empty,
    // lastTrack already stops before that session's first track.
    if (profile == kDvdMinusR)
        return FreeBlocksOfTrack(ref, static_cast<uint8_t>(lastTrack + 1));
    return FreeBlocksOfTrack(ref, 0xFF);
}

uint32_t FormatCapacity(deviceRef ref, uint8_t formatType) {
    uint8_t descriptor[8] = {};
    return MMC_Util_SearchFormatCapacity(ref, formatType, descriptor, 1) == engine_error::kNone
               ? LoadBE32(descriptor)
               : 0;
}

// Overwritable DVDs have no sessions to read: what is used is what their file systems cover.
void DescribeOverwritable(deviceRef ref, uint16_t profile, uint8_t* status, GDT_DiscInfo* info) {
    constexpr uint8_t kCurrentCapacity = 255;
    *status = static_cast<uint8_t>((*status & ~3) | 1);
    const uint32_t capacity =
        FormatCapacity(ref, profile == media_profile::kDvdPlusRw ? 0x26 : kCurrentCapacity);
    // Asks up to ten times, a second apart, until the drive tells a size, since the file system
    // scan below reads the disc.
    for (int i = 0; i < 10 && getWholeDiscBlocks(ref) == 0; ++i)
        engine::CurrentClock().SleepMs(1000);
    info->usedBlocks = getUsedSpaceFromDVDRWMedia(ref, &info->dvdUsedSpaceFlags);
    // Replaces the earlier free count. The comparison keeps the unsigned difference from wrapping
    // when the file systems claim more than the capacity.
    info->freeBlocks = capacity > info->usedBlocks ? capacity - info->usedBlocks : 0;
    // With nothing in use the disc counts as blank: the cleared status bits make SetStatusFields
    // report status 0 and no sessions, in step with the track count of 0.
    if (info->usedBlocks == 0) {
        *status &= static_cast<uint8_t>(~3);
        info->trackCount = 0;
        info->tracks[0] = GDT_OneTrack{};
        return;
    }
    info->tracks[0].mode = 8;
    info->tracks[0].length = info->usedBlocks;
}

void DescribeMinusRw(deviceRef ref, uint8_t* status, GDT_DiscInfo* info) {
    getUsedSpaceFromDVDRWMedia(ref, &info->dvdUsedSpaceFlags);
    const uint32_t quickFormat = FormatCapacity(ref, 0x13);
    // A disc that offers this format is reported as appendable even if the drive calls it
    // complete; without it the drive's status stands and the free count is 0.
    if (quickFormat != 0)
        *status = static_cast<uint8_t>((*status & ~3) | 1);
    info->freeBlocks = quickFormat;
}

void SetStatusFields(const uint8_t* discInfo, uint8_t status, uint16_t profile,
                     GDT_DiscInfo* info) {
    const bool blank = (status & 3) == 0;
    info->mediaType = media_profile::IsDvdProfile(profile) ? kGdtMediaDvd : kGdtMediaCd;
    info->dvdSpec = DvdSpecOf(profile);
    info->discType = discInfo[8];
    info->discStatus = blank ? 0 : ((status & 3) == 1 ? 2 : 1);
    info->bRewritable = (status >> 4) & 1;
    info->bOverwritable = media_profile::IsOverwritable(profile) ? 1 : 0;
    // The drive counts an empty last session too, so a status nibble of 1 with a count of 3 gives
    // 2 sessions.
    const int sessions = discInfo[4] - ((status & 0x0F) == 1 ? 1 : 0);
    info->sessionCount = blank ? 0 : static_cast<uint16_t>(std::max(sessions, 0));
}

int16_t DescribeDrive(deviceRef ref, GDT_DiscInfo** out, MMC_SenseData* sense) {
    using namespace media_profile;
    uint8_t discInfo[kDiscInfoBytes] = {};
    const int16_t code = GDT_GetMMCDiscInfo(ref, discInfo, kDiscInfoBytes, sense);
    if (code != engine_error::kNone)
        return code;
    uint8_t status = discInfo[2];
    const uint16_t profile = getCurrentProfile(ref);
    const bool blank = (status & 3) == 0;
    const uint8_t first = discInfo[3];
    // An appendable disc whose last session is empty names that session's first track.
    const int last = (status & 0x0F) == 1 ? discInfo[5] - 1 : discInfo[6];
    // If the empty session's first track is 4, last is 3 and tracks 1 to 3 are described. If it is
    // 1, last falls below first and there are none.
    const uint16_t tracks = blank || last < first ? 0 : static_cast<uint16_t>(last - first + 1);
    GDT_DiscInfo* info = NewDiscInfo(tracks);
    if (info == nullptr)
        return engine_error::kNoMemory;
    // The record is handed out only when complete; on failure it is freed here and *out keeps its
    // old value.
    if (const int16_t rc = FillTracks(ref, first, info); rc != engine_error::kNone) {
        std::free(info);
        return rc;
    }
    info->freeBlocks = FreeBlocks(ref, discInfo, blank, profile, static_cast<uint8_t>(last));
    if (!blank && IsOverwritable(profile))
        DescribeOverwritable(ref, profile, &status, info);
    else if (!blank && profile == kDvdMinusRwSequential)
        DescribeMinusRw(ref, &status, info);
    SetStatusFields(discInfo, status, profile, info);
    *out = info;
    return engine_error::kNone;
}

}  // namespace

// For a pure reader this succeeds without touching the buffer, so a caller that goes on to read it
// must have set it beforehand.
int16_t GDT_GetMMCDiscInfo(deviceRef ref, uint8_t* buffer, uint16_t size, MMC_SenseData* sense) {
    if (DC_MacX_IsPureReader(ref))
        return engine_error::kNone;
    return InterfaceFirst(DC_MacX_ReadDiscInfo(ref, buffer, size, sense),
                          [&] { return MMC_GetDiscInfo(ref, buffer, size, sense); });
}

bool GDT_OverwritesInPlace(const GDT_DiscInfo* info) {
    return info != nullptr && info->mediaType == kGdtMediaDvd && info->bOverwritable != 0;
}

bool GDT_CopiesWithDvd(uint16_t sessions, std::span<const uint16_t> trackModes) {
    // The test for an empty list is needed because all_of holds for no tracks at all. A session
    // count of 0 passes if there are tracks.
    return sessions <= 1 && !trackModes.empty() &&
           std::ranges::all_of(trackModes, [](uint16_t mode) { return mode == kTrackMode1; });
}

std::vector<uint16_t> GDT_TrackModes(const GDT_DiscInfo* info) {
    std::vector<uint16_t> modes;
    // The null test sits in the loop condition, so a null description yields an empty list.
    for (uint16_t t = 0; info != nullptr && t < info->trackCount; ++t)
        modes.push_back(info->tracks[t].mode);
    return modes;
}

bool GDT_CopiesWithDvd(const GDT_DiscInfo* info) {
    return info != nullptr && GDT_CopiesWithDvd(info->sessionCount, GDT_TrackModes(info));
}

int16_t GDT_GetDiscInfo(deviceRef ref, GDT_DiscInfo** info, MMC_SenseData* sense) {
    if (ref == kNoDeviceRef || ref == kImageFileDeviceRef || info == nullptr)
        return engine_error::kBadArgument;
    // The outcome of the wait is not looked at; a drive that is still not ready shows itself by
    // the error of the queries that follow.
    waitDeviceReady(ref, kReadyTries, true);
    if (ref != kIsoWriterDeviceRef && DC_MacX_IsPureReader(ref))
        return discInfoFromPureReader(ref, info, sense, nullptr);
    return DescribeDrive(ref, info, sense);
}
