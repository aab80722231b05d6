#include "Engine/Planning/VideoCDPlan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/VideoCD/DataTrackLayout.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/FileTree/FS_List.h"
#include "Engine/MPEG/VideoTrackInfo.h"
#include "Engine/Planning/Destinations.h"
#include "Engine/Planning/Planner.h"
#include "Engine/Planning/ProducerFactory.h"
#include "Engine/Planning/ShortTracks.h"

using namespace engine_error;

namespace {

// A Video CD track of the plan: Mode 2 with sub-headers, whole sectors when written at once.
myTrack VideoCDTrack(uint16_t number, bool sessionAtOnce) {
    myTrack track;
    track.number = number;
    track.mode = sessionAtOnce ? kTrackMode2 : kTrackMode2Form2SubHeader;
    track.blockSize = trackMode2BlockSize(track.mode, sessionAtOnce);
    track.isData = 1;
    return track;
}

MPEG_TrackInfo DescribeMovie(const FS_Node& node, const MU_MPEG_Info& info, const myTrack& track) {
    MPEG_TrackInfo movie{};
    movie.startSector = track.startLBA;
    movie.sectorCount = track.length;
    movie.palFlag = IsPalPicture(info.height) ? 1 : 0;
    movie.duration = info.duration;
    CopyMovieTitle(movie.title, node.GetTitle());
    movie.iFrameIndex = info.iFrameIndex;
    movie.firstPictureTime = info.firstPictureTime;
    movie.pictureSeconds = info.pictureSeconds;
    return movie;
}

// The AV track of movie `index`, starting at `start`; -1123 when it would hold no movie.
int16_t AppendMovie(myBP_Pack& pack, uint16_t index, uint32_t start,
                    std::vector<MPEG_TrackInfo>& movies) {
    FS_Node* node = pack.trackList->NodeAtIdx(index);
    const auto* record = node ? static_cast<const VideoTrackInfo*>(node->UsrData()) : nullptr;
    if (record == nullptr || record->mpegInfo.magic != kMU_Magic) {
        engine::DiagLine("planning: movie %u has no description of a usable MPEG stream",
                         index + 1u);
        return kNothingToBurn;
    }
    const MU_MPEG_Info& info = record->mpegInfo;
    const uint64_t packs = uint64_t{info.audioPacks} + info.videoPacks + info.unknownPacks;
    // The scanner's walk ended at a pack no sector holds: the movie would be cut there.
    if (info.badPacks != 0) {
        engine::DiagLine(
            "planning: %s: pack %llu is larger than a sector; the movie cannot be "
            "burnt whole",
            node->GetFullPathName(), static_cast<unsigned long long>(packs + 1));
        return kNothingToBurn;
    }
    myTrack track = VideoCDTrack(static_cast<uint16_t>(index + 2), pack.bSAO);
    track.producer = generateVCDAVTrackDPM(node->GetFullPathName(), pack.bSAO, track.number, info);
    track.length = track.producer->PrepareAll(&track.blockSize, nullptr, nullptr);
    // A movie the scanner never walked would burn as empty sectors under its entry.
    if (track.length == 0 || packs == 0) {
        engine::DiagLine("planning: %s cannot be opened or holds no packs",
                         node->GetFullPathName());
        return kNothingToBurn;
    }
    track.startLBA = start;
    // A CD written track at once puts the 150-block gap before each movie.
    const bool gapBefore =
        !pack.bSAO && pack.shared.writers[0].mediaProfile <= media_profile::kCdLast;
    track.preGap = gapBefore ? kFirstAudioPreGap : 0;
    movies.push_back(DescribeMovie(*node, info, track));
    mySession& session = pack.sessions.back();
    session.tracks.push_back(std::move(track));
    return kNone;
}

// Track 1, made once every movie is placed; `sessionBlocks` is the volume size it records.
int16_t FillDataTrack(myBP_Pack& pack, bool videoCD, const std::vector<MPEG_TrackInfo>& movies,
                      uint32_t sessionBlocks) {
    myTrack& track = pack.sessions.back().tracks.front();
    auto producer = generateVCDDataTrackDPM(pack.trackList->GetTitle(), pack.bSAO, movies,
                                            sessionBlocks, videoCD, pack.bCreateMenu4VCD);
    track.length = producer->PrepareAll(&track.blockSize, nullptr, nullptr);
    if (track.length == 0) {
        engine::DiagLine("planning: the Video CD data track cannot be made");
        return producer->PrepareError() == kNoMemory ? kNoMemory : kNothingToBurn;
    }
    track.producer = std::move(producer);
    return kNone;
}

}  // namespace

void CopyMovieTitle(char (&out)[64], const char* title) {
    size_t length = std::min(std::strlen(title), sizeof out - 1);
    // A cut never splits a UTF-8 character: the menu would draw half of it.
    if (length < std::strlen(title))
        while (length > 0 && (static_cast<unsigned char>(title[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(out, title, length);
    out[length] = '\0';
}

bool IsPalPicture(uint16_t height) {
    // 625-line pictures, whole (Super Video CD) or halved (Video CD).
    return height == 288 || height == 576;
}

int16_t prepareDPMs4VCD(myBP_Pack* pack, bool videoCD) {
    if (pack == nullptr || pack->trackList == nullptr || pack->trackList->SizeOfList() == 0)
        return kNoTrackProducers;
    const uint32_t n = pack->trackList->SizeOfList();
    if (n > kMaxVideoCDMovies) {
        engine::DiagLine("planning: %u movies, a Video CD holds at most %u", n,
                         unsigned{kMaxVideoCDMovies});
        return kNothingToBurn;
    }
    if (appendNewSession(&pack->sessions, pack->bSAO, kSessionCdRomXA) == 0)
        return kNoMemory;
    mySession& session = pack->sessions.back();
    session.tracks.push_back(VideoCDTrack(1, pack->bSAO));
    std::vector<MPEG_TrackInfo> movies;
    movies.reserve(n);
    uint64_t start =
        vcd::DataTrackSectors(static_cast<uint16_t>(n), pack->bCreateMenu4VCD, videoCD) +
        uint64_t{kVideoTrackDistance};
    for (uint16_t i = 0; i < n; ++i) {
        if (start > UINT32_MAX)
            return kNothingToBurn;
        if (int16_t rc = AppendMovie(*pack, i, static_cast<uint32_t>(start), movies))
            return rc;
        start += session.tracks.back().length + uint64_t{kVideoTrackDistance};
    }
    const uint64_t end = start - kVideoTrackDistance + kRunOutBlocks;
    if (end > UINT32_MAX)
        return kNothingToBurn;
    session.blocks = static_cast<uint32_t>(end);
    session.endLBA = session.blocks;
    return FillDataTrack(*pack, videoCD, movies, session.blocks);
}

int16_t holdVideoCDRunOutInImage(myBP_Pack* pack) {
    const uint32_t layout = LayoutTypeOf(pack->burnType);
    if ((layout != kLayoutVCD && layout != kLayoutSVCD) || !IsOwnImage(*pack) ||
        !DiscWrittenAtOnce(*pack) || pack->sessions.empty() || pack->sessions.back().tracks.empty())
        return kNone;
    // Written at once, the disc's last movie is raised to a CD track's shortest length and runs
    // on through the session's run-out; its image holds those blocks, as an image of a session
    // beginning with data holds its run-out.
    mySession& session = pack->sessions.back();
    myTrack& last = session.tracks.back();
    const uint32_t raise = last.length < kShortestCdTrack ? kShortestCdTrack - last.length : 0;
    return appendZeroBlocks(session, last, raise + kRunOutBlocks);
}
