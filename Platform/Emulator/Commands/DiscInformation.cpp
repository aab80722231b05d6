// READ CAPACITY, READ DISC INFORMATION, READ TRACK INFORMATION, READ FORMAT CAPACITIES.

#include <algorithm>
#include <optional>

#include "Platform/Emulator/Commands/Command.h"
#include "Platform/Emulator/Media/CdSector.h"
#include "Platform/Emulator/Writing/NextWritable.h"

namespace platform::emulator {

namespace {

void PutMsfAddress(std::vector<uint8_t>& v, size_t at, const uint8_t msf[3]) {
    v[at] = 0;
    v[at + 1] = msf[0];
    v[at + 2] = msf[1];
    v[at + 3] = msf[2];
}

bool Overwritable(const Medium& m) {
    return m.capacityType == CapacityType::Formatted &&
           (m.profile == profile::kDvdPlusRw || m.profile == profile::kDvdRam ||
            m.profile == profile::kDvdMinusRwOverwrite);
}

// One track as READ TRACK INFORMATION describes it.
struct TrackView {
    uint8_t number = 1, session = 1, control = 4, dataMode = 1;
    uint32_t start = 0, size = 0, nextWritable = 0, free = 0, recorded = 0;
    bool blank = false, nextWritableValid = false, lastRecordedValid = false;
    bool fixedPackets = false;
};

uint8_t DataModeOf(const TrackInfo& t) {
    switch (t.mode) {
        case SectorMode::Audio:
            return 0x0F;
        case SectorMode::Mode1:
            return 0x01;
        default:
            return 0x02;
    }
}

TrackView ViewOf(const Medium& m, const TrackInfo& t) {
    TrackView v;
    v.number = t.number;
    v.session = t.session;
    v.control = t.control;
    v.dataMode = m.IsDvd() ? 1 : DataModeOf(t);
    v.start = t.start;
    v.size = t.length;
    v.recorded = t.length;
    v.lastRecordedValid = m.IsDvd();
    if (Overwritable(m)) {
        v.nextWritableValid = true;
        v.free = m.capacity;
        v.fixedPackets = m.profile == profile::kDvdMinusRwOverwrite;
    }
    return v;
}

TrackView ViewOf(const Medium& m, const OpenTrack& t) {
    TrackView v;
    v.number = t.number;
    v.session = t.session;
    v.control = 4;
    v.dataMode = 0x0F;
    if (t.started) {
        const TrackInfo& written = m.tracks.back();
        v.control = written.control;
        v.dataMode = m.IsDvd() ? 1 : DataModeOf(written);
        v.lastRecordedValid = m.IsDvd() && t.nextWritable > t.start;
    }
    v.start = t.start;
    v.recorded = t.nextWritable - t.start;
    v.size = v.recorded + t.free;
    v.nextWritable = t.nextWritable;
    v.free = t.free;
    v.blank = !t.started;
    v.nextWritableValid = true;
    return v;
}

std::vector<uint8_t> TrackAnswer(const RecorderState& st, const Medium& m, const TrackView& t) {
    const uint8_t dataLength = st.model.trackInfoDataLength;
    std::vector<uint8_t> v(size_t{dataLength} + 2, 0);
    PutBE16(v, 0, dataLength);
    v[2] = t.number;
    v[3] = t.session;
    v[5] = t.control & 0x0F;
    v[6] = static_cast<uint8_t>((t.blank ? 0x40 : 0) | (t.fixedPackets ? 0x30 : 0) | t.dataMode);
    v[7] =
        static_cast<uint8_t>((t.lastRecordedValid ? 0x02 : 0) | (t.nextWritableValid ? 0x01 : 0));
    PutBE32(v, 8, t.start);
    PutBE32(v, 12, t.nextWritable);
    PutBE32(v, 16, t.free);
    PutBE32(v, 20, t.fixedPackets ? 16 : 0);
    PutBE32(v, 24, t.size);
    if (t.lastRecordedValid && t.recorded > 0)
        PutBE32(v, 28, t.start + t.recorded - 1);
    if (v.size() >= 48 && m.layers > 1)
        PutBE32(v, 40, m.layer0Blocks - 1);
    return v;
}

std::optional<TrackView> FindTrackView(const Medium& m, const WriteParameters& p, uint8_t type,
                                       uint32_t number) {
    const auto open = NextTrack(m, p);
    const auto openView = [&]() -> std::optional<TrackView> { return ViewOf(m, *open); };
    switch (type) {
        case 0:  // LBA
            if (open && number >= open->start &&
                number - open->start < std::max(open->nextWritable - open->start + open->free, 1u))
                return openView();
            if (const TrackInfo* t = m.TrackContaining(number))
                return ViewOf(m, *t);
            return std::nullopt;
        case 1:  // track number
            if (open && (number == 0xFF || number == open->number))
                return openView();
            if (const auto after = TrackAfterReservation(m); after && number == after->number)
                return ViewOf(m, *after);
            if (number == 0 || number > 0xFF)
                return std::nullopt;
            if (const TrackInfo* t = m.FindTrack(static_cast<uint8_t>(number)))
                return ViewOf(m, *t);
            return std::nullopt;
        case 2:  // session number
            if (const SessionInfo* s = m.FindSession(static_cast<uint8_t>(number)))
                if (const TrackInfo* t = m.FindTrack(s->firstTrack))
                    return ViewOf(m, *t);
            if (open && number == open->session) {
                for (const TrackInfo& t : m.tracks)
                    if (t.session == open->session && !t.open)
                        return ViewOf(m, t);
                return openView();
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace

Reply ReadCapacity(CommandContext& ctx) {
    const uint32_t end = ctx.state.ReadyMedium()->ReadableEnd();
    std::vector<uint8_t> v(8, 0);
    PutBE32(v, 0, end ? end - 1 : 0);
    PutBE32(v, 4, 2048);
    return Reply::Answer(std::move(v), 8);
}

Reply ReadDiscInformation(CommandContext& ctx) {
    if (ctx.cdb.At(1) & 0x07)
        return Reply::Check(sense::kInvalidFieldInCdb);
    const Medium& m = *ctx.state.ReadyMedium();
    const auto open = NextTrack(m, ctx.state.writeParameters);
    std::vector<uint8_t> v(34, 0);
    v[2] = static_cast<uint8_t>((m.erasable ? 0x10 : 0) | static_cast<uint8_t>(m.lastSession) << 2 |
                                static_cast<uint8_t>(m.status));
    v[3] = 1;
    // An open or not yet started session counts as the last one.
    const size_t sessions = m.sessions.size() + (open ? 1 : 0);
    const SessionInfo* lastSession = m.sessions.empty() ? nullptr : &m.sessions.back();
    uint8_t firstInLast = lastSession ? lastSession->firstTrack : 1;
    if (open) {
        firstInLast = open->number;
        for (const TrackInfo& t : m.tracks)
            if (t.session == open->session && t.number < firstInLast)
                firstInLast = t.number;
    }
    const uint8_t lastInLast = open ? open->number : (lastSession ? lastSession->lastTrack : 1);
    v[4] = static_cast<uint8_t>(sessions);
    v[5] = firstInLast;
    v[6] = lastInLast;
    if (m.profile == profile::kDvdPlusRw && m.capacityType == CapacityType::Formatted) {
        const auto bg = ctx.state.backgroundFormat;
        v[7] = static_cast<uint8_t>(bg == BackgroundFormat::None ? BackgroundFormat::Done : bg);
    }
    v[8] = m.IsCd() ? m.discType : 0x00;
    v[9] = static_cast<uint8_t>(sessions >> 8);
    if (!open) {
        std::fill(v.begin() + 16, v.begin() + 24, 0xFF);
    } else if (m.IsCd() && m.atip) {
        if (m.sessions.empty()) {
            PutMsfAddress(v, 16, m.atip->leadInStart);
        } else {
            const TrackInfo* first = m.FindTrack(firstInLast);
            const cd::Msf leadIn = cd::LbaToMsf((first ? first->start : open->start) - 4650);
            const uint8_t msf[3] = {leadIn.m, leadIn.s, leadIn.f};
            PutMsfAddress(v, 16, msf);
        }
        PutMsfAddress(v, 20, m.atip->lastLeadOut);
    } else {
        PutBE32(v, 20, m.capacity);
    }
    v[33] = static_cast<uint8_t>(m.opcSpeedsKBps.size());
    for (uint16_t speed : m.opcSpeedsKBps) {
        AppendBE16(v, speed);
        v.insert(v.end(), 6, 0);
    }
    PutBE16(v, 0, static_cast<uint16_t>(v.size() - 2));
    return Reply::Answer(std::move(v), ctx.cdb.Be16(7));
}

Reply ReadTrackInformation(CommandContext& ctx) {
    const Medium& m = *ctx.state.ReadyMedium();
    const uint8_t type = ctx.cdb.At(1) & 0x03;
    const uint32_t number = ctx.cdb.Be32(2);
    auto view = FindTrackView(m, ctx.state.writeParameters, type, number);
    if (!view)
        return Reply::Check(type == 0 ? sense::kLbaOutOfRange : sense::kInvalidFieldInCdb);
    return Reply::Answer(TrackAnswer(ctx.state, m, *view), ctx.cdb.Be16(7));
}

Reply ReadFormatCapacities(CommandContext& ctx) {
    const RecorderState& st = ctx.state;
    const Medium* m = st.ReadyMedium();
    std::vector<uint8_t> v(12, 0);
    if (!m) {
        PutBE32(v, 4, st.model.Supports(profile::kDvdRom) ? 2295104 : 359849);
        v[8] = static_cast<uint8_t>(CapacityType::NoMedium);
    } else {
        const bool formatted = m->capacityType == CapacityType::Formatted;
        PutBE32(v, 4, formatted && m->capacity == 0 ? m->ReadableEnd() : m->capacity);
        v[8] = static_cast<uint8_t>(m->capacityType);
        for (const FormatDescriptor& f : m->formats) {
            AppendBE32(v, f.blocks);
            v.push_back(static_cast<uint8_t>(f.type << 2));
            v.push_back(static_cast<uint8_t>(f.parameter >> 16));
            AppendBE16(v, static_cast<uint16_t>(f.parameter));
        }
    }
    v[9] = 0x00;
    v[10] = 0x08;  // block length 2048
    v[11] = 0x00;
    v[3] = static_cast<uint8_t>(v.size() - 4);
    return Reply::Answer(std::move(v), ctx.cdb.Be16(7));
}

}  // namespace platform::emulator
