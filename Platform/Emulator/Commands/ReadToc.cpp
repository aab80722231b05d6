// READ TOC/PMA/ATIP formats 0 (TOC), 1 (session information), 2 (full TOC), 4 (ATIP) and
// 5 (CD-Text).

#include <algorithm>

#include "Platform/Emulator/Commands/Command.h"
#include "Platform/Emulator/Media/CdSector.h"

namespace platform::emulator {

namespace {

constexpr uint8_t kLeadOut = 0xAA;
constexpr uint8_t kAdrPosition = 0x10;
const uint8_t kPressedLastLeadOut[3] = {79, 59, 74};

void AppendAddress(std::vector<uint8_t>& v, uint32_t lba, bool msf) {
    if (!msf) {
        AppendBE32(v, lba);
        return;
    }
    const cd::Msf t = cd::LbaToMsf(lba);
    v.insert(v.end(), {0, t.m, t.s, t.f});
}

void AppendTrackDescriptor(std::vector<uint8_t>& v, uint8_t control, uint8_t number, uint32_t lba,
                           bool msf) {
    v.insert(v.end(), {0, static_cast<uint8_t>(kAdrPosition | control), number, 0});
    AppendAddress(v, lba, msf);
}

// Whether the TOC lists the tracks of closed sessions: always on a CD, and on a DVD written
// in several sessions (as drives report multi-session DVD-R and DVD+R discs).
bool ListsSessions(const Medium& m) {
    return m.IsCd() || m.sessions.size() > 1;
}

// The tracks a TOC shows: those of closed sessions, or on other DVDs one data track over the
// recorded area.
std::vector<TrackInfo> TocTracks(const Medium& m) {
    if (ListsSessions(m)) {
        std::vector<TrackInfo> closed;
        const uint8_t last = m.sessions.empty() ? 0 : m.sessions.back().number;
        for (const TrackInfo& t : m.tracks)
            if (t.session <= last)
                closed.push_back(t);
        return closed;
    }
    const uint32_t end = m.ReadableEnd();
    if (end == 0)
        return {};
    return {WholeDataTrack(end)};
}

Reply FormattedToc(const Medium& m, const Cdb& cdb, bool msf) {
    const auto tracks = TocTracks(m);
    if (tracks.empty())
        return Reply::Check(sense::kInvalidFieldInCdb);
    const uint8_t from = cdb.At(6);
    if (from != kLeadOut && from > tracks.back().number)
        return Reply::Check(sense::kInvalidFieldInCdb);
    std::vector<uint8_t> v{0, 0, tracks.front().number, tracks.back().number};
    if (from != kLeadOut) {
        for (const auto& t : tracks)
            if (t.number >= from)
                AppendTrackDescriptor(v, t.control, t.number, t.start, msf);
    }
    const uint32_t leadOut = m.IsCd() ? m.sessions.back().leadOut : m.ReadableEnd();
    AppendTrackDescriptor(v, tracks.back().control, kLeadOut, leadOut, msf);
    PutBE16(v, 0, static_cast<uint16_t>(v.size() - 2));
    return Reply::Answer(std::move(v), cdb.Be16(7));
}

Reply SessionInformation(const Medium& m, const Cdb& cdb, bool msf) {
    const auto tracks = TocTracks(m);
    if (tracks.empty())
        return Reply::Check(sense::kInvalidFieldInCdb);
    const bool sessions = ListsSessions(m);
    const uint8_t lastSession = sessions ? m.sessions.back().number : 1;
    const TrackInfo* first = sessions ? m.FindTrack(m.sessions.back().firstTrack) : &tracks.front();
    std::vector<uint8_t> v{0, 10, 1, lastSession};
    AppendTrackDescriptor(v, first->control, first->number, first->start, msf);
    return Reply::Answer(std::move(v), cdb.Be16(7));
}

void AppendPoint(std::vector<uint8_t>& v, uint8_t session, uint8_t control, uint8_t point,
                 const uint8_t p[3]) {
    v.insert(v.end(), {session, static_cast<uint8_t>(kAdrPosition | control), 0, point, 0, 0, 0, 0,
                       p[0], p[1], p[2]});
}

void AppendPoint(std::vector<uint8_t>& v, uint8_t session, uint8_t control, uint8_t point,
                 uint32_t lba) {
    const cd::Msf t = cd::LbaToMsf(lba);
    const uint8_t p[3] = {t.m, t.s, t.f};
    AppendPoint(v, session, control, point, p);
}

// Full TOC: A0 (first track, disc type), A1 (last track), A2 (lead-out) and the track points
// of each session, with B0 pointing at the next session's program area. Binary MSF.
Reply FullToc(const Medium& m, const Cdb& cdb) {
    if (!m.IsCd() || m.sessions.empty())
        return Reply::Check(sense::kInvalidFieldInCdb);
    const uint8_t from = std::max<uint8_t>(cdb.At(6), 1);
    if (from > m.sessions.back().number)
        return Reply::Check(sense::kInvalidFieldInCdb);
    std::vector<uint8_t> v{0, 0, m.sessions.front().number, m.sessions.back().number};
    for (size_t i = 0; i < m.sessions.size(); ++i) {
        const SessionInfo& s = m.sessions[i];
        if (s.number < from)
            continue;
        const TrackInfo* first = m.FindTrack(s.firstTrack);
        const TrackInfo* last = m.FindTrack(s.lastTrack);
        if (!first || !last)
            continue;
        const uint8_t a0[3] = {s.firstTrack, s.discType, 0};
        const uint8_t a1[3] = {s.lastTrack, 0, 0};
        AppendPoint(v, s.number, first->control, 0xA0, a0);
        AppendPoint(v, s.number, last->control, 0xA1, a1);
        AppendPoint(v, s.number, last->control, 0xA2, s.leadOut);
        for (const auto& t : m.tracks)
            if (t.session == s.number)
                AppendPoint(v, s.number, t.control, t.number, t.start);
        if (i + 1 < m.sessions.size()) {
            const TrackInfo* next = m.FindTrack(m.sessions[i + 1].firstTrack);
            const cd::Msf area = cd::LbaToMsf(next ? next->start - 150 : s.leadOut);
            v.insert(v.end(),
                     {s.number, 0x50, 0, 0xB0, area.m, area.s, area.f, 0, kPressedLastLeadOut[0],
                      kPressedLastLeadOut[1], kPressedLastLeadOut[2]});
        }
    }
    PutBE16(v, 0, static_cast<uint16_t>(v.size() - 2));
    return Reply::Answer(std::move(v), cdb.Be16(7));
}

// The speed class of a CD-RW by its ATIP sub-type (0 normal, 1 high speed, 2 ultra speed,
// 3 ultra speed+): its reference speed and, for the ultra speed kinds, the A1 codes of the
// lowest and highest recording speed (1, 2, 4, 8, 10, 16, 24, 32x by code 0 to 7).
struct RewritableSpeeds {
    uint8_t reference = 0;
    uint8_t lowest = 0;
    uint8_t highest = 0;  // 0: no A1 values
};

RewritableSpeeds SpeedsOfRewritable(uint8_t subType) {
    switch (subType) {
        case 0:
            return {1, 0, 0};
        case 1:
            return {2, 0, 0};
        case 2:
            return {3, 5, 6};  // 16x to 24x
        default:
            return {3, 6, 7};  // 24x to 32x
    }
}

Reply Atip(const Medium& m, const Cdb& cdb) {
    if (!m.atip)
        return Reply::Check(sense::kInvalidFieldInCdb);
    const CdAtip& a = *m.atip;
    std::vector<uint8_t> v(28, 0);
    PutBE16(v, 0, 26);
    const RewritableSpeeds rw = a.rewritable ? SpeedsOfRewritable(a.subType) : RewritableSpeeds{};
    v[4] = static_cast<uint8_t>(0x80 | (a.writingPower & 7) << 4 | rw.reference);
    const bool a1 = rw.highest != 0;
    v[6] = static_cast<uint8_t>(0x80 | (a.rewritable ? 0x40 : 0) | (a.subType & 7) << 3 |
                                (a1 ? 0x04 : 0));
    if (a1)
        v[16] = static_cast<uint8_t>(rw.lowest << 4 | rw.highest);
    v[8] = a.leadInStart[0];
    v[9] = a.leadInStart[1];
    v[10] = a.leadInStart[2];
    v[12] = a.lastLeadOut[0];
    v[13] = a.lastLeadOut[1];
    v[14] = a.lastLeadOut[2];
    return Reply::Answer(std::move(v), cdb.Be16(7));
}

Reply CdText(const Medium& m, const Cdb& cdb) {
    if (!m.IsCd())
        return Reply::Check(sense::kInvalidFieldInCdb);
    std::vector<uint8_t> v{0, 0, 0, 0};
    v.insert(v.end(), m.cdText.begin(), m.cdText.end());
    PutBE16(v, 0, static_cast<uint16_t>(v.size() - 2));
    return Reply::Answer(std::move(v), cdb.Be16(7));
}

}  // namespace

Reply ReadToc(CommandContext& ctx) {
    const Medium& m = *ctx.state.ReadyMedium();
    const bool msf = ctx.cdb.At(1) & 0x02;
    // Old drives take the format from the top bits of byte 9 when byte 2 gives none.
    uint8_t format = ctx.cdb.At(2) & 0x0F;
    if (format == 0)
        format = ctx.cdb.At(9) >> 6;
    switch (format) {
        case 0:
            return FormattedToc(m, ctx.cdb, msf);
        case 1:
            return SessionInformation(m, ctx.cdb, msf);
        case 2:
            return FullToc(m, ctx.cdb);
        case 4:
            return Atip(m, ctx.cdb);
        case 5:
            return CdText(m, ctx.cdb);
        default:
            return Reply::Check(sense::kInvalidFieldInCdb);
    }
}

}  // namespace platform::emulator
