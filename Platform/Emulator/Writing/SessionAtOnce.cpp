#include "Platform/Emulator/Writing/SessionAtOnce.h"

#include <array>
#include <cstring>
#include <string>

#include "Platform/Emulator/Media/CdSector.h"
#include "Platform/Emulator/Media/CdText.h"
#include "Platform/Emulator/Writing/BlockStore.h"
#include "Platform/Emulator/Writing/NextWritable.h"

namespace platform::emulator {

namespace {

constexpr size_t kEntryBytes = 8;
constexpr size_t kMaxEntries = 512;
constexpr uint8_t kLeadIn = 0x00;
constexpr uint8_t kLeadOut = 0xAA;
constexpr uint8_t kAdrPosition = 1;
constexpr uint8_t kAdrCatalogue = 2;
constexpr uint8_t kAdrIsrc = 3;
constexpr int32_t kFirstPregap = -150;
constexpr int32_t kLeadInBlocks = 4500;
constexpr uint8_t kCdTextForm = 0x41;

struct Form {
    uint8_t code;
    uint32_t hostBytes;
    SectorMode mode;
};

constexpr uint8_t kXaForm = 0x20;

// Data forms the drive takes: audio, Mode 1 and CD-ROM XA with data from the host or made by
// the drive, and the CD-Text lead-in (96 bytes of R-W per block). XA blocks come as sub-header,
// user data and EDC/ECC room (2336 bytes); the drive adds sync and header and fills in EDC/ECC.
constexpr std::array kForms{
    Form{0x00, 2352, SectorMode::Audio},      Form{0x01, 0, SectorMode::Audio},
    Form{0x10, 2048, SectorMode::Mode1},      Form{0x14, 0, SectorMode::Mode1},
    Form{0x20, 2336, SectorMode::Mode2Form1}, Form{0x24, 0, SectorMode::Mode2Form1},
    Form{0x41, 96, SectorMode::Audio},
};

const Form* FindForm(uint8_t code) {
    for (const Form& f : kForms)
        if (f.code == code)
            return &f;
    return nullptr;
}

bool FromBcdOrBinary(const uint8_t* e, int32_t* lba) {
    if (e[5] > 99 || e[6] > 59 || e[7] > 74)
        return false;
    const int32_t msf = (e[5] * 60 + e[6]) * 75 + e[7];
    // Disc times from 90 minutes on stand for the lead-in, before LBA 0.
    *lba = e[5] >= 90 ? msf - 450150 : msf - 150;
    return true;
}

int32_t AtipLeadIn(const CdAtip& a) {
    const uint8_t entry[8] = {0, 0, 0, 0, 0, a.leadInStart[0], a.leadInStart[1], a.leadInStart[2]};
    int32_t lba = kFirstPregap;
    FromBcdOrBinary(entry, &lba);
    return lba;
}

bool IsText(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x7E)
            return false;
    return true;
}

// Catalogue and ISRC entries come in pairs.
bool TakeIdentifier(const uint8_t* e, const uint8_t* second, SessionPlan* plan) {
    const uint8_t adr = e[0] & 0x0F;
    if (!second || (second[0] & 0x0F) != adr)
        return false;
    if (adr == kAdrCatalogue) {
        if (!IsText(e + 1, 7) || !IsText(second + 1, 6))
            return false;
        plan->mcn.assign(e + 1, e + 8);
        plan->mcn.append(second + 1, second + 7);
        return true;
    }
    if (e[1] == 0 || e[1] > 99 || second[1] != e[1] || !IsText(e + 2, 6) || !IsText(second + 2, 6))
        return false;
    std::string isrc(e + 2, e + 8);
    isrc.append(second + 2, second + 8);
    plan->isrc[e[1]] = isrc;
    return true;
}

// Track and index numbering: the lead-in first, tracks from the first one up by one, each
// starting at index 0 or 1 and counting up, the lead-out last.
bool Follows(const CueSpan* previous, uint8_t track, uint8_t index, uint8_t firstTrack) {
    if (!previous)
        return track == kLeadIn;
    if (track == kLeadOut)
        return previous->track != kLeadIn && previous->index >= 1;
    if (track == previous->track)
        return previous->track != kLeadIn && index == previous->index + 1;
    const uint8_t expected = previous->track == kLeadIn ? firstTrack : previous->track + 1;
    return track == expected && index <= 1 && (previous->track == kLeadIn || previous->index >= 1);
}

// Each index of a track holds at least one block; only the lead-in's entry may share its
// address with track 1's.
bool After(const CueSpan* previous, int32_t lba) {
    if (!previous)
        return true;
    return previous->track == kLeadIn ? lba >= previous->start : lba > previous->start;
}

uint32_t HostBytesAt(const SessionPlan& plan, int32_t lba, const CueSpan** span) {
    for (const CueSpan& s : plan.spans) {
        if (lba >= s.start && lba < s.end) {
            *span = &s;
            return s.hostBytes;
        }
    }
    *span = nullptr;
    return 0;
}

// The first block at or after `lba` the host sends.
int32_t NextHostBlock(const SessionPlan& plan, int32_t lba) {
    for (const CueSpan& s : plan.spans) {
        if (s.end <= lba || s.hostBytes == 0)
            continue;
        return std::max(lba, s.start);
    }
    return plan.leadOut;
}

StoredLayout LayoutOf(const CueSpan& s) {
    return s.mode == SectorMode::Audio || s.form == kXaForm ? StoredLayout::Raw2352
                                                            : StoredLayout::User2048;
}

// One host block as the drive records it: XA blocks become whole sectors (their sub-header
// tells Form 1 from Form 2), every other form is stored as it came.
const uint8_t* RecordedBlock(const CueSpan& s, int32_t lba, const uint8_t* data,
                             std::array<uint8_t, cd::kSectorBytes>& sector) {
    if (s.form != kXaForm)
        return data;
    sector.fill(0);
    cd::WriteSyncAndHeader(sector.data(), static_cast<uint32_t>(lba), 2);
    std::memcpy(sector.data() + 16, data, s.hostBytes);
    cd::CompleteMode2Xa(sector.data());
    return sector.data();
}

void BuildTracks(Medium& m, const SessionPlan& plan, uint8_t session) {
    for (const CueSpan& s : plan.spans) {
        if (s.track == kLeadIn || s.index != 1)
            continue;
        TrackInfo t;
        t.number = s.track;
        t.session = session;
        t.start = static_cast<uint32_t>(s.start);
        t.mode = s.mode;
        t.control = s.control;
        if (auto it = plan.isrc.find(s.track); it != plan.isrc.end())
            t.isrc = it->second;
        for (const CueSpan& other : plan.spans) {
            if (other.track != s.track)
                continue;
            if (other.index == 0 && other.start >= 0)
                t.pregap = static_cast<uint32_t>(s.start - other.start);
            if (other.index > 1)
                t.indexes.push_back(static_cast<uint32_t>(other.start));
        }
        m.tracks.push_back(t);
    }
    for (size_t i = 0; i < m.tracks.size(); ++i) {
        TrackInfo& t = m.tracks[i];
        if (t.session != session)
            continue;
        const bool last = i + 1 == m.tracks.size();
        const uint32_t end = last ? static_cast<uint32_t>(plan.leadOut)
                                  : m.tracks[i + 1].start - m.tracks[i + 1].pregap;
        t.length = end - t.start + (last ? 0 : m.tracks[i + 1].pregap);
    }
}

void CloseWrittenSession(Medium& m, const SessionPlan& plan, uint8_t multiSession,
                         uint8_t sessionFormat) {
    const uint8_t session = static_cast<uint8_t>(m.sessions.size() + 1);
    BuildTracks(m, plan, session);
    m.discType = sessionFormat;
    if (!plan.mcn.empty())
        m.mcn = plan.mcn;
    if (!plan.leadInSubchannel.empty())
        m.cdText = cdtext::PacksFromSubchannel(plan.leadInSubchannel);
    CloseSession(m, multiSession);
}

}  // namespace

std::optional<Sense> ParseCueSheet(const uint8_t* data, size_t size, const Medium& m,
                                   const WriteParameters& p, SessionPlan* plan) {
    const auto open = NextTrack(m, p);
    if (!m.IsCd() || !open || open->started)
        return sense::kCommandSequenceError;
    if (size == 0 || size % kEntryBytes != 0 || size / kEntryBytes > kMaxEntries)
        return sense::kInvalidFieldInParameterList;
    SessionPlan out;
    const size_t count = size / kEntryBytes;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = data + i * kEntryBytes;
        const uint8_t adr = e[0] & 0x0F;
        if (adr == kAdrCatalogue || adr == kAdrIsrc) {
            const uint8_t* second = i + 1 < count ? e + kEntryBytes : nullptr;
            if (!TakeIdentifier(e, second, &out))
                return sense::kInvalidFieldInParameterList;
            ++i;
            continue;
        }
        int32_t lba = 0;
        const Form* form = FindForm(e[3]);
        const CueSpan* previous = out.spans.empty() ? nullptr : &out.spans.back();
        if (adr != kAdrPosition || !form || !FromBcdOrBinary(e, &lba) ||
            !Follows(previous, e[1], e[2], open->number) || !After(previous, lba) ||
            (e[1] == kLeadOut && out.leadOut != 0) ||
            (form->code == kCdTextForm && e[1] != kLeadIn) ||
            (e[1] > kLastCdTrack && e[1] != kLeadOut))
            return sense::kInvalidFieldInParameterList;
        if (previous)
            out.spans.back().end = lba;
        if (e[1] == kLeadOut) {
            out.leadOut = lba;
            break;
        }
        out.spans.push_back(CueSpan{e[1], e[2], form->code, static_cast<uint8_t>(e[0] >> 4), lba,
                                    lba, form->hostBytes, form->mode});
    }
    // Track 1 of a blank disc starts its pre-gap at 00:00:00 and its data at 00:02:00 or later;
    // a later session starts at the next writable address.
    const CueSpan* first = out.spans.size() > 1 ? &out.spans[1] : nullptr;
    const int32_t sessionStart =
        m.tracks.empty() ? kFirstPregap : static_cast<int32_t>(open->start - 150);
    if (out.leadOut == 0 || !first || first->start != sessionStart ||
        out.leadOut > static_cast<int64_t>(m.PhysicalEnd()))
        return sense::kInvalidFieldInParameterList;
    // A CD-Text lead-in whose entry gives no lead-in address (hosts commonly send 00:00:00)
    // starts where the disc's lead-in does: the ATIP's for the first session, else 4500 blocks
    // before the session's first pre-gap.
    CueSpan& leadIn = out.spans.front();
    if (leadIn.form == kCdTextForm && leadIn.start >= kFirstPregap) {
        leadIn.start =
            m.tracks.empty() && m.atip ? AtipLeadIn(*m.atip) : sessionStart - kLeadInBlocks;
        if (leadIn.start >= leadIn.end)
            return sense::kInvalidFieldInParameterList;
    }
    out.nextWrite = leadIn.form == kCdTextForm ? leadIn.start : NextHostBlock(out, leadIn.end);
    *plan = std::move(out);
    return std::nullopt;
}

std::optional<Sense> WriteSessionAtOnce(Medium& m, SessionPlan& plan, uint8_t multiSession,
                                        uint8_t sessionFormat, const WriteRequest& w) {
    const auto lba = static_cast<int32_t>(w.lba);
    if (lba != plan.nextWrite || plan.nextWrite >= plan.leadOut)
        return sense::kInvalidAddressForWrite;
    // The blocks must be whole blocks of the forms they fall in.
    uint64_t expected = 0;
    for (uint32_t i = 0; i < w.count; ++i) {
        const CueSpan* span = nullptr;
        const uint32_t bytes = HostBytesAt(plan, lba + static_cast<int32_t>(i), &span);
        if (!span || bytes == 0)
            return sense::kInvalidAddressForWrite;
        expected += bytes;
    }
    if (expected != w.bytes)
        return sense::kInvalidFieldInCdb;
    const uint8_t* data = w.data;
    std::array<uint8_t, cd::kSectorBytes> sector{};
    for (uint32_t i = 0; i < w.count; ++i) {
        const int32_t at = lba + static_cast<int32_t>(i);
        const CueSpan* span = nullptr;
        const uint32_t bytes = HostBytesAt(plan, at, &span);
        if (span->form == kCdTextForm) {
            plan.leadInSubchannel.insert(plan.leadInSubchannel.end(), data, data + bytes);
        } else if (at >= 0) {
            std::string error;
            const uint8_t* block = RecordedBlock(*span, at, data, sector);
            if (!StoreBlocks(m, static_cast<uint32_t>(at), LayoutOf(*span), block, 1, &error))
                return sense::kWriteError;
        }
        data += bytes;
    }
    plan.nextWrite = NextHostBlock(plan, lba + static_cast<int32_t>(w.count));
    m.status = DiscStatus::Appendable;
    m.lastSession = SessionState::Incomplete;
    if (plan.nextWrite >= plan.leadOut)
        CloseWrittenSession(m, plan, multiSession, sessionFormat);
    return std::nullopt;
}

}  // namespace platform::emulator
