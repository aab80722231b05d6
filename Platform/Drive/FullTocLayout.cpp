#include "Platform/Drive/FullTocLayout.h"

#include <algorithm>

namespace platform::drive {
namespace {

constexpr uint32_t kLeadInOffset = 150;
constexpr uint8_t kAdrQPosition = 0x10;

struct Session {
    uint8_t number;
    std::vector<TocTrackEntry> tracks;
    uint32_t leadOutLba;
};

void Append(std::vector<uint8_t>& toc, uint8_t session, uint8_t control, uint8_t point,
            const uint8_t (&p)[3]) {
    const uint8_t d[11] = {session, static_cast<uint8_t>(kAdrQPosition | (control & 0x0F)),
                           0,       point,
                           0,       0,
                           0,       0,
                           p[0],    p[1],
                           p[2]};
    toc.insert(toc.end(), d, d + sizeof d);
}

// Minutes are one byte: from 256:00:00 on an address has no MSF form.
constexpr uint32_t kFirstLbaBeyondMsf = 256 * 4500 - kLeadInOffset;

void AppendAddress(std::vector<uint8_t>& toc, uint8_t session, uint8_t control, uint8_t point,
                   uint32_t lba) {
    const uint32_t frames = lba + kLeadInOffset;
    const uint8_t msf[3] = {static_cast<uint8_t>(frames / 4500),
                            static_cast<uint8_t>(frames / 75 % 60),
                            static_cast<uint8_t>(frames % 75)};
    Append(toc, session, control, point, msf);
}

void AppendSession(std::vector<uint8_t>& toc, const Session& s, uint8_t discType) {
    const TocTrackEntry& first = s.tracks.front();
    const TocTrackEntry& last = s.tracks.back();
    Append(toc, s.number, first.control, 0xA0, {first.number, discType, 0});
    Append(toc, s.number, last.control, 0xA1, {last.number, 0, 0});
    AppendAddress(toc, s.number, last.control, 0xA2, s.leadOutLba);
    for (const TocTrackEntry& t : s.tracks)
        AppendAddress(toc, s.number, t.control, t.number, t.lba);
}

std::vector<Session> SplitSessions(const TocFacts& facts) {
    Session first{1, {}, facts.leadOutLba};
    Session last{2, {}, facts.leadOutLba};
    for (const TocTrackEntry& t : facts.tracks) {
        const bool inLast = facts.lastSessionLba != 0 && t.lba >= facts.lastSessionLba;
        (inLast ? last : first).tracks.push_back(t);
    }
    if (first.tracks.empty()) {
        last.number = 1;
        return {last};
    }
    if (last.tracks.empty())
        return {first};
    first.leadOutLba = facts.lastSessionLba > kFirstSessionGap
                           ? facts.lastSessionLba - kFirstSessionGap
                           : first.tracks.back().lba;
    return {first, last};
}

}  // namespace

std::vector<uint8_t> FullTocFromFacts(const TocFacts& facts) {
    const auto beyondMsf = [](const TocTrackEntry& t) { return t.lba >= kFirstLbaBeyondMsf; };
    if (facts.tracks.empty() || facts.leadOutLba >= kFirstLbaBeyondMsf ||
        std::any_of(facts.tracks.begin(), facts.tracks.end(), beyondMsf))
        return {};
    const std::vector<Session> sessions = SplitSessions(facts);
    std::vector<uint8_t> toc = {0, 0, 1, sessions.back().number};
    for (const Session& s : sessions)
        AppendSession(toc, s, facts.discType);
    const size_t length = std::min<size_t>(toc.size() - 2, 0xFFFF);
    toc[0] = static_cast<uint8_t>(length >> 8);
    toc[1] = static_cast<uint8_t>(length);
    return toc;
}

}  // namespace platform::drive
