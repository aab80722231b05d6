#include "Platform/Emulator/Writing/SequentialWriter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Emulator/Media/CdSector.h"
#include "Platform/Emulator/RecorderModel.h"
#include "Platform/Emulator/Writing/BlockStore.h"
#include "Platform/Emulator/Writing/NextWritable.h"

namespace platform::emulator {

namespace {

constexpr uint8_t kForm2 = 12;
constexpr uint8_t kMixedMode2 = 13;
constexpr uint8_t kSubmodeForm2 = 0x20;

StoredLayout LayoutOf(const BlockType& type) {
    switch (type.code) {
        case 8:
        case 10:
            return StoredLayout::User2048;
        case 9:
            return StoredLayout::Mode2Body2336;
        default:
            return StoredLayout::Raw2352;
    }
}

// Form 2 and mixed blocks become whole sectors: the drive adds sync, header, sub-header
// (Form 2 only: from the page) and EDC.
void CompleteSectors(const BlockType& type, const WriteParameters& p, const WriteRequest& w,
                     std::vector<uint8_t>& out) {
    out.assign(size_t{w.count} * cd::kSectorBytes, 0);
    for (uint32_t i = 0; i < w.count; ++i) {
        uint8_t* sector = &out[size_t{i} * cd::kSectorBytes];
        const uint8_t* in = w.data + size_t{i} * type.bytes;
        cd::WriteSyncAndHeader(sector, w.lba + i, 2);
        if (type.code == kForm2) {
            for (size_t copy = 0; copy < 2; ++copy)
                std::memcpy(sector + 16 + 4 * copy, p.SubHeader(), 4);
            sector[18] |= kSubmodeForm2;
            sector[22] |= kSubmodeForm2;
            std::memcpy(sector + 24, in, type.bytes);
        } else {
            std::memcpy(sector + 16, in, type.bytes);
        }
        cd::CompleteMode2Xa(sector);
    }
}

SectorMode TrackModeOf(const BlockType& type, const WriteParameters& p, const uint8_t* first) {
    if (!IsRawBlockType(type.code))
        return type.mode;
    if (p.AudioTrack())
        return SectorMode::Audio;
    return first[15] == 2 ? SectorMode::Mode2Form1 : SectorMode::Mode1;
}

void BeginTrack(Medium& m, const OpenTrack& open, const WriteParameters& p, SectorMode mode) {
    TrackInfo t;
    t.number = open.number;
    t.session = open.session;
    t.start = open.start;
    t.mode = m.IsDvd() ? SectorMode::Mode1 : mode;
    t.control = m.IsDvd() ? 4 : static_cast<uint8_t>(p.TrackControl() & 0x0F);
    if (mode == SectorMode::Audio)
        t.control &= static_cast<uint8_t>(~0x04);
    t.open = true;
    t.pregap = open.pregap;
    // Written track at once, a track carries the codes the page held when it began.
    if (m.IsCd() && p.Type() == WriteType::TrackAtOnce) {
        if (mode == SectorMode::Audio)
            t.isrc = p.Isrc();
        if (const std::string mcn = p.CatalogueNumber(); !mcn.empty())
            m.mcn = mcn;
    }
    // The run-out and the gap count in the previous track, as they do for a disc at once.
    if (m.IsCd() && !m.tracks.empty() && m.tracks.back().session == open.session)
        m.tracks.back().length = open.start - m.tracks.back().start;
    m.tracks.push_back(t);
    m.status = DiscStatus::Appendable;
    m.lastSession = SessionState::Incomplete;
    if (m.IsCd())
        m.discType = p.SessionFormat();
}

// What a reservation left unwritten reads as zeros; a DVD track ends on a whole ECC block,
// the drive padding the last one.
void CompleteTrackLength(const Medium& m, TrackInfo& t) {
    t.length = std::max(t.length, t.reserved);
    if (m.IsDvd())
        t.length = (t.length + kDvdEccBlock - 1) / kDvdEccBlock * kDvdEccBlock;
}

bool IsMinusDvd(const Medium& m) {
    return m.profile == profile::kDvdMinusR || m.profile == profile::kDvdMinusRwSequential ||
           m.profile == profile::kDvdMinusRDl;
}

}  // namespace

uint32_t HostBlockBytes(const Medium& m, const WriteParameters& p) {
    return m.IsDvd() ? 2048 : p.Block().bytes;
}

std::optional<Sense> WriteSequential(Medium& m, const WriteParameters& p, const WriteRequest& w) {
    const BlockType type = m.IsDvd() ? BlockType{} : p.Block();
    if (uint64_t{w.count} * HostBlockBytes(m, p) != w.bytes)
        return sense::kInvalidFieldInCdb;
    const auto open = NextTrack(m, p);
    if (!open || w.lba != open->nextWritable)
        return sense::kInvalidAddressForWrite;
    if (w.count == 0)
        return std::nullopt;
    if (w.lba + uint64_t{w.count} > m.PhysicalEnd())
        return sense::kLbaOutOfRange;
    if (open->started && m.tracks.back().reserved && w.count > open->free)
        return sense::kLbaOutOfRange;  // beyond the reservation
    if (!open->started && m.IsCd() && open->number > kLastCdTrack)
        return sense::kNoMoreTracks;
    if (!open->started)
        BeginTrack(m, *open, p, TrackModeOf(type, p, w.data));
    const uint8_t* stored = w.data;
    std::vector<uint8_t> sectors;
    if (type.code == kForm2 || type.code == kMixedMode2) {
        CompleteSectors(type, p, w, sectors);
        stored = sectors.data();
    } else if (IsRawBlockType(type.code) && type.bytes != cd::kSectorBytes) {
        // The sub-channel after each sector is the drive's to record; the medium keeps the
        // sectors.
        sectors.resize(size_t{w.count} * cd::kSectorBytes);
        for (uint32_t i = 0; i < w.count; ++i)
            std::memcpy(&sectors[size_t{i} * cd::kSectorBytes], w.data + size_t{i} * type.bytes,
                        cd::kSectorBytes);
        stored = sectors.data();
    }
    std::string error;
    if (!StoreBlocks(m, w.lba, LayoutOf(type), stored, w.count, &error))
        return sense::kWriteError;
    TrackInfo& track = m.tracks.back();
    track.length += w.count;
    if (track.reserved && track.length >= track.reserved)
        track.open = false;  // a reservation written to its end is complete
    return std::nullopt;
}

std::optional<Sense> ReserveTrack(Medium& m, const WriteParameters& p, uint32_t blocks) {
    const auto open = NextTrack(m, p);
    if (!open || open->started)
        return sense::kCommandSequenceError;
    if (blocks == 0)
        return sense::kInvalidFieldInCdb;
    // A DVD track takes whole ECC blocks: drives round the reservation up.
    if (m.IsDvd())
        blocks = (blocks + kDvdEccBlock - 1) / kDvdEccBlock * kDvdEccBlock;
    if (uint64_t{open->start} + blocks > m.PhysicalEnd())
        return sense::kLbaOutOfRange;
    static constexpr uint8_t kNoHeader[16] = {};
    const BlockType type = m.IsDvd() ? BlockType{} : p.Block();
    BeginTrack(m, *open, p, TrackModeOf(type, p, kNoHeader));
    m.tracks.back().reserved = blocks;
    return std::nullopt;
}

std::optional<Sense> CloseTrack(Medium& m, uint16_t number) {
    if (m.tracks.empty() || m.tracks.back().number != number)
        return sense::kInvalidFieldInCdb;
    TrackInfo& t = m.tracks.back();
    t.open = false;  // closing a closed track does nothing
    CompleteTrackLength(m, t);
    return std::nullopt;
}

std::optional<Sense> FinishDiscAtOnce(Medium& m, const WriteParameters& p) {
    if (!m.IsDvd() || p.Type() != WriteType::SessionAtOnce || m.tracks.empty() || !OpenSession(m))
        return std::nullopt;
    const TrackInfo& t = m.tracks.back();
    if (t.reserved == 0 || t.length == 0)
        return std::nullopt;  // nothing written at once yet
    if (auto s = CloseTrack(m, t.number))
        return s;
    // Disc at once on DVD-R/-RW holds one session: the drive closes the disc whatever the
    // page's multi-session field says.
    return CloseSession(m, IsMinusDvd(m) ? 0 : p.MultiSession());
}

void FinishTrackAtOnce(Medium& m, const WriteParameters& p) {
    if (!m.IsCd() || p.Type() != WriteType::TrackAtOnce || m.tracks.empty())
        return;
    TrackInfo& t = m.tracks.back();
    if (t.open && t.reserved == 0 && t.length != 0)
        t.open = false;
}

std::optional<Sense> FinaliseDisc(Medium& m) {
    if (OpenSession(m))
        CloseSession(m, 0);
    if (m.sessions.empty())
        return sense::kCommandSequenceError;
    m.status = DiscStatus::Complete;
    m.lastSession = SessionState::Complete;
    return std::nullopt;
}

std::optional<Sense> CloseSession(Medium& m, uint8_t multiSession) {
    const auto session = OpenSession(m);
    if (!session)
        return sense::kCommandSequenceError;  // nothing written since the last close
    SessionInfo s;
    s.number = *session;
    s.firstTrack = 0;
    for (TrackInfo& t : m.tracks) {
        if (t.session != s.number)
            continue;
        t.open = false;
        CompleteTrackLength(m, t);
        if (s.firstTrack == 0)
            s.firstTrack = t.number;
        s.lastTrack = t.number;
        s.leadOut = t.start + t.length;
    }
    s.discType = m.discType;
    m.sessions.push_back(s);
    const bool roomForMore = m.IsDvd() || s.leadOut + SessionGap(m.sessions.size()) < m.capacity;
    m.status = multiSession == 3 && roomForMore ? DiscStatus::Appendable : DiscStatus::Complete;
    // On an appendable disc the last session is the empty one that may follow.
    m.lastSession =
        m.status == DiscStatus::Appendable ? SessionState::Empty : SessionState::Complete;
    return std::nullopt;
}

}  // namespace platform::emulator
