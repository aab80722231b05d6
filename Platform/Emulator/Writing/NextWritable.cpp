#include "Platform/Emulator/Writing/NextWritable.h"

#include <algorithm>

namespace platform::emulator {

namespace {

// A CD track written at once behind another of its session starts after that track's two
// run-out blocks and its own pre-gap (link and run-in blocks included), as a real drive
// places it.
constexpr uint32_t kRunOutBlocks = 2;
constexpr uint32_t kDataPreGap = 150;

uint8_t ClosedSessions(const Medium& m) {
    return m.sessions.empty() ? 0 : m.sessions.back().number;
}

// A data track, and any track after one, gets the two seconds of pre-gap data needs; an audio
// track after an audio track gets the pause the write parameters ask for.
uint32_t TrackAtOncePreGap(const TrackInfo& last, const WriteParameters& p) {
    return last.IsData() || !p.AudioTrack() ? kDataPreGap : p.AudioPause();
}

}  // namespace

uint32_t SessionGap(size_t closedSessions) {
    return (closedSessions == 1 ? 6750 : 2250) + 4500 + 150;
}

std::optional<uint8_t> OpenSession(const Medium& m) {
    if (m.tracks.empty() || m.tracks.back().session <= ClosedSessions(m))
        return std::nullopt;
    return m.tracks.back().session;
}

std::optional<OpenTrack> NextTrack(const Medium& m, const WriteParameters& p) {
    if (m.status != DiscStatus::Blank && m.status != DiscStatus::Appendable)
        return std::nullopt;
    OpenTrack t;
    if (!m.tracks.empty() && m.tracks.back().open) {
        const TrackInfo& open = m.tracks.back();
        t.number = open.number;
        t.session = open.session;
        t.start = open.start;
        t.nextWritable = open.start + open.length;
        t.started = true;
        if (open.reserved) {
            t.free = open.reserved - std::min(open.reserved, open.length);
            return t;
        }
    } else if (!m.tracks.empty()) {
        const TrackInfo& last = m.tracks.back();
        t.number = static_cast<uint8_t>(last.number + 1);
        const bool newSession = !OpenSession(m);
        t.session = static_cast<uint8_t>(last.session + (newSession ? 1 : 0));
        const uint32_t end = std::max(m.ReadableEnd(), last.start + last.reserved);
        if (m.IsCd() && newSession) {
            t.start = end + SessionGap(m.sessions.size());
        } else if (m.IsCd()) {
            t.pregap = TrackAtOncePreGap(last, p);
            t.start = end + kRunOutBlocks + t.pregap;
        } else
            t.start = (end + kDvdEccBlock - 1) / kDvdEccBlock * kDvdEccBlock;
        t.nextWritable = t.start;
    }
    t.free = m.capacity > t.nextWritable ? m.capacity - t.nextWritable : 0;
    return t;
}

std::optional<OpenTrack> TrackAfterReservation(const Medium& m) {
    if (m.tracks.empty() || !m.tracks.back().open || !m.tracks.back().reserved)
        return std::nullopt;
    const TrackInfo& reserved = m.tracks.back();
    OpenTrack t;
    t.number = static_cast<uint8_t>(reserved.number + 1);
    t.session = reserved.session;
    const uint32_t end = reserved.start + reserved.reserved;
    t.start = m.IsDvd() ? (end + kDvdEccBlock - 1) / kDvdEccBlock * kDvdEccBlock : end;
    t.nextWritable = t.start;
    t.free = m.capacity > t.start ? m.capacity - t.start : 0;
    return t;
}

}  // namespace platform::emulator
