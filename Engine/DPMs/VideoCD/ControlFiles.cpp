/*
 * Fills the control files a disc player reads, at fixed byte offsets with big-endian numbers, from
 * one DiscPlan. Bytes a writer does not set stay as the caller left them, so the caller hands over
 * zeroed memory. BuildPsd allocates its own buffer: PsdShape gives the offset of each list, and
 * the same formulas supply the links between lists, so positions and references agree. WriteInfo
 * stores the size of that result, so with menus BuildPsd has to run first.
 */
#include "Engine/DPMs/VideoCD/ControlFiles.h"

#include <cstring>

#include "Base/ByteOrder.h"
#include "Engine/DPMs/VideoCD/DiscAddress.h"
#include "Engine/DPMs/VideoCD/SearchPoints.h"

namespace vcd {
namespace {

using byteorder::StoreBE16;
using byteorder::StoreBE32;

constexpr uint8_t kItemContentVideoCD = 0x18;
constexpr uint8_t kItemContentSuperVideoCD = 0x14;
// A track's content byte: the audio in bits 0-1 (1: one stream), the video in bits 2-4
// (7: PAL motion picture, 3: NTSC).
constexpr uint8_t kTrackContentPal = 0x1D;
constexpr uint8_t kTrackContentOther = 0x0D;
constexpr uint32_t kPalFlagBytes = 13;
constexpr uint32_t kFirstSegmentBlock = 225;
constexpr uint8_t kOffsetMultiplier = 8;

bool IsVideoCD(const DiscPlan& plan) {
    return plan.kind == DiscKind::kVideoCD;
}

uint16_t Count(const DiscPlan& plan) {
    return static_cast<uint16_t>(plan.movies.size());
}

// Negative, huge and not-a-number durations become 0. The upper limit keeps the later conversion
// to frames within 32 bits: 4.0e7 seconds at 75 frames each is 3.0e9, below 2^32.
uint32_t WholeSeconds(double seconds) {
    return seconds > 0 && seconds < 4.0e7 ? static_cast<uint32_t>(seconds) : 0;
}

// PSD geometry, in bytes. Lists sit at multiples of 8 and are referred to in 8-byte units.
struct PsdShape {
    // At least 1, because End() works with n - 1.
    uint32_t n;
    // Twenty fixed bytes and a 2-byte link per movie, rounded up to 8: n = 2 gives 24, n = 3 gives
    // 32.
    uint32_t SelectionSize() const { return (2 * n + 27) / 8 * 8; }
    uint32_t A(uint32_t i) const { return i * (SelectionSize() + 24); }
    uint32_t B(uint32_t i) const { return A(i) + SelectionSize(); }
    uint32_t PlaySize(uint32_t i) const { return (2 * (n - i) + 21) / 8 * 8; }
    // Play lists follow the last menu pair and lose one item each time, so the start is a running
    // sum. With n = 2 the pairs take 96 bytes, P(0) is 96, P(1) is 120 and End() is 136.
    uint32_t P(uint32_t i) const {
        uint32_t at = n * (SelectionSize() + 24);
        for (uint32_t k = 0; k < i; ++k)
            at += PlaySize(k);
        return at;
    }
    uint32_t End() const { return P(n - 1) + PlaySize(n - 1); }
    uint32_t Bytes() const { return End() + 8; }
    uint16_t IdA(uint32_t i) const { return Id(2 * i + 1); }
    uint16_t IdB(uint32_t i) const { return Id(2 * i + 2); }
    uint16_t IdP(uint32_t i) const { return Id(2 * n + 1 + i); }
    // List 1 alone keeps a plain number; the others carry the top bit and get no entry in
    // WriteLot's table.
    static uint16_t Id(uint32_t number) {
        return static_cast<uint16_t>(number == 1 ? 1 : 0x8000 | number);
    }
    uint32_t Previous(uint32_t i) const { return i == 0 ? n - 1 : i - 1; }
    uint32_t Next(uint32_t i) const { return i + 1 == n ? 0 : i + 1; }
};

void Offset(uint8_t* at, uint32_t bytes) {
    StoreBE16(at, static_cast<uint16_t>(bytes / 8));
}

constexpr uint16_t kNoList = 0xFFFF;

// The fields a menu page and an activated still share; list references in 8-byte units.
struct SelectionList {
    uint8_t selections;
    uint16_t id;
    uint16_t previous;
    uint16_t next;
    uint16_t target;  // default and timeout
    uint8_t wait;     // seconds
    uint16_t playItem;
};

void WriteSelectionList(uint8_t* list, const SelectionList& l) {
    list[0] = 0x18;
    list[2] = l.selections;
    list[3] = 1;  // base selection number
    StoreBE16(list + 4, l.id);
    StoreBE16(list + 6, l.previous);
    StoreBE16(list + 8, l.next);
    StoreBE16(list + 10, kNoList);  // return
    StoreBE16(list + 12, l.target);
    StoreBE16(list + 14, l.target);
    list[16] = l.wait;
    list[17] = 0x81;  // loop once, jump delayed
    StoreBE16(list + 18, l.playItem);
}

uint16_t Units(uint32_t bytes) {
    return static_cast<uint16_t>(bytes / 8);
}

// Menu pages form a ring through previous and next. Left alone for 30 seconds, page i moves to its
// activated page, which starts play list i after 1 second. Play items 1000 + 2i and 1001 + 2i
// match the order in which writeSegmentData stores the stills.
void WriteSelection(uint8_t* psd, const PsdShape& s, uint32_t i) {
    uint8_t* a = psd + s.A(i);
    WriteSelectionList(
        a, {static_cast<uint8_t>(s.n), s.IdA(i), Units(s.A(s.Previous(i))), Units(s.A(s.Next(i))),
            Units(s.B(i)), 30, static_cast<uint16_t>(1000 + 2 * i)});
    for (uint32_t k = 0; k < s.n; ++k)
        Offset(a + 20 + 2 * k, s.B(k));
    WriteSelectionList(psd + s.B(i), {0, s.IdB(i), kNoList, Units(s.P(i)), Units(s.P(i)), 1,
                                      static_cast<uint16_t>(1001 + 2 * i)});
}

// List i plays from movie i to the last: with n = 3 and i = 1 it holds items 3 and 4.
void WritePlayList(uint8_t* psd, const PsdShape& s, uint32_t i) {
    uint8_t* p = psd + s.P(i);
    p[0] = 0x10;
    p[1] = static_cast<uint8_t>(s.n - i);
    StoreBE16(p + 2, s.IdP(i));
    Offset(p + 4, s.A(s.Previous(i)));
    Offset(p + 6, s.A(s.Next(i)));
    Offset(p + 8, s.A(i));
    for (uint32_t k = i; k < s.n; ++k)
        StoreBE16(p + 14 + 2 * (k - i), static_cast<uint16_t>(k + 2));  // play item = track
}

}  // namespace

void WriteInfo(uint8_t* out, const DiscPlan& plan, uint32_t psdBytes) {
    const uint16_t n = Count(plan);
    std::memcpy(out, IsVideoCD(plan) ? "VIDEO_CD" : "SUPERVCD", 8);
    out[8] = IsVideoCD(plan) ? 2 : 1;
    std::memset(out + 10, ' ', 16);
    StoreBE16(out + 26, 1);
    StoreBE16(out + 28, 1);
    // One bit per movie, lowest first: index 9 sets bit 1 of byte 31. The bits are ORed in, so
    // these bytes must start at zero.
    for (uint32_t i = 0; i < n && i / 8 < kPalFlagBytes; ++i)
        if (plan.movies[i].palFlag)
            out[30 + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    if (!plan.menus)
        return;
    StoreBE32(out + 44, psdBytes);
    StoreBlockAddress(out + 48, kFirstSegmentBlock);
    out[51] = kOffsetMultiplier;
    // Each movie has a menu page, an activated page and a play list, but only two stills.
    StoreBE16(out + 52, static_cast<uint16_t>(3 * n));
    StoreBE16(out + 54, static_cast<uint16_t>(2 * n));
    std::memset(out + 56, IsVideoCD(plan) ? kItemContentVideoCD : kItemContentSuperVideoCD,
                2 * size_t{n});
}

void WriteEntries(uint8_t* out, const DiscPlan& plan) {
    const uint16_t n = Count(plan);
    std::memcpy(out, "ENTRYVCD", 8);
    out[8] = IsVideoCD(plan) ? 2 : 1;
    StoreBE16(out + 10, n);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* entry = out + 12 + 4 * i;
        entry[0] = ToBcd(i + 2);
        StoreBlockAddress(entry + 1, plan.movies[i].startSector);
    }
}

void WriteTracks(uint8_t* out, const DiscPlan& plan) {
    const uint16_t n = Count(plan);
    std::memcpy(out, "TRACKSVD", 8);
    out[8] = 1;
    out[10] = static_cast<uint8_t>(n);
    // Content bytes start after the last 3-byte time: two movies have times at 11 and 14, contents
    // at 17 and 18.
    uint8_t* content = out + 11 + 3 * size_t{n};
    for (uint32_t i = 0; i < n; ++i) {
        StoreBcdMsf(out + 11 + 3 * i, WholeSeconds(plan.movies[i].duration) * kFramesPerSecond);
        content[i] = plan.movies[i].palFlag ? kTrackContentPal : kTrackContentOther;
    }
}

void WriteLot(uint8_t* out) {
    std::memset(out, 0xFF, kLotBytes);
    // Clearing these bytes gives list 1 offset 0, where BuildPsd puts the first menu page.
    std::memset(out, 0, 4);
}

uint32_t WriteSearch(uint8_t* out, const DiscPlan& plan, uint32_t avLeadIn) {
    std::memcpy(out, "SRCHSVCD", 8);
    out[8] = 1;
    out[12] = 1;  // half a second between entries
    uint32_t written = 0;
    for (const MPEG_TrackInfo& movie : plan.movies) {
        // The range is evaluated once per movie, before its entries are written, so the limit is
        // the room that earlier movies left.
        for (const uint32_t pack : SearchPoints(movie, kMaxSearchEntries - written))
            StoreBlockAddress(out + kSearchHeader + kSearchEntryBytes * written++,
                              movie.startSector + avLeadIn + pack);
    }
    StoreBE16(out + 10, static_cast<uint16_t>(written));
    return written;
}

std::vector<uint8_t> BuildPsd(uint16_t movies) {
    if (movies == 0)
        return {};
    const PsdShape shape{movies};
    std::vector<uint8_t> psd(shape.Bytes(), 0);
    for (uint32_t i = 0; i < movies; ++i)
        WriteSelection(psd.data(), shape, i);
    for (uint32_t i = 0; i < movies; ++i)
        WritePlayList(psd.data(), shape, i);
    psd[shape.End()] = 0x1F;
    return psd;
}

}  // namespace vcd
