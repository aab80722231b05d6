// Disc descriptions of drives that take no commands, from the full TOC the system keeps.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Base/ByteOrder.h"
#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Queries/QueryHelpers.h"

using namespace engine::queries;

namespace {

constexpr size_t kHeader = 4;
constexpr size_t kDescriptor = 11;
// Addresses in the TOC count from 00:00:00, while block 0 lies at 00:02:00, which is 2 * 75 = 150
// blocks on.
constexpr int kLeadInOffset = 150;
constexpr int kGapBetweenTracks = 152;  // run-out and pre-gap
constexpr int kRunOut = 2;
constexpr uint16_t kPathBytes = 64;

// Reads the descriptors in place from a TOC it does not own. At checks nothing, so an index must
// stay below count.
struct TocView {
    const uint8_t* toc;
    size_t count;  // whole descriptors inside both the stated length and the bytes given

    const uint8_t* At(size_t i) const { return toc + kHeader + i * kDescriptor; }
    static uint8_t Point(const uint8_t* d) { return d[3]; }
    // Minutes, seconds and frames at 75 frames a second: 3:10:05 is 13,500 + 750 + 5 = 14,255.
    static int Blocks(const uint8_t* d) { return d[8] * 4500 + d[9] * 75 + d[10]; }
    // Keeps points such as A0, A1 and A2 from being used as an index into the tracks.
    static bool IsTrack(const uint8_t* d) { return Point(d) >= 1 && Point(d) <= 99; }
};

TocView ViewOf(const uint8_t* toc, uint32_t tocBytes) {
    if (tocBytes < kHeader)
        return {toc, 0};
    // The stated length leaves out its own two bytes. A value of 46 means 48 bytes, and (48 - 4) /
    // 11 gives 4 descriptors.
    const size_t stated = byteorder::LoadBE16(toc) + size_t{2};
    const size_t usable = std::min<size_t>(stated, tocBytes);
    return {toc, usable < kHeader ? 0 : (usable - kHeader) / kDescriptor};
}

// Inconsistent addresses can make a start or length negative, which would become a huge number if
// cast directly.
uint32_t NonNegative(int blocks) {
    return blocks > 0 ? static_cast<uint32_t>(blocks) : 0;
}

// Walks the descriptors once, carrying the last track and lead-out forward, so a session's A1 and
// A2 must come before its tracks. The record must have room for the largest track number.
void FillFromToc(const TocView& view, GDT_DiscInfo* info) {
    int lastOfSession = 1;
    int leadOut = 0;
    for (size_t i = 0; i < view.count; ++i) {
        const uint8_t* d = view.At(i);
        const uint8_t point = TocView::Point(d);
        // A later session's type is taken only while the type is still 0.
        if (point == 0xA0 && info->discType == 0)
            info->discType = d[9];
        else if (point == 0xA1)
            lastOfSession = d[8];
        else if (point == 0xA2)
            leadOut = TocView::Blocks(d) - kLeadInOffset;
        if (!TocView::IsTrack(d))
            continue;
        GDT_OneTrack& t = info->tracks[point - 1];
        const int start = TocView::Blocks(d) - kLeadInOffset;
        int length = 0;
        // The last track ends at the lead-out: from 10,000 to a lead-out at 20,000 it has 9,998
        // blocks. Other tracks end at the next descriptor's address: with 20,150 there, 20,150 -
        // 10,000 - 150 - 152 = 9,848. Without a next descriptor the length stays 0.
        if (point == lastOfSession)
            length = leadOut - start - kRunOut;
        else if (i + 1 < view.count)
            length = TocView::Blocks(view.At(i + 1)) - start - kLeadInOffset - kGapBetweenTracks;
        // Bit 2 of the control field marks a data track. Everything else gets mode 0 and is
        // counted as audio below.
        t = {d[0],
             point,
             static_cast<uint16_t>((d[1] & 0x04) ? 8 : 0),
             0,
             NonNegative(start),
             NonNegative(length)};
        if (t.mode == 0)
            ++info->audioTrackCount;
        info->usedBlocks += t.length;
        info->maxTrackBlocks = std::max(info->maxTrackBlocks, t.length);
        info->sessionCount = std::max<uint16_t>(info->sessionCount, d[0]);
    }
    info->maxSessionBlocks = info->usedBlocks;
}

GDT_DiscInfo* DvdRomRecord(uint32_t blocks) {
    GDT_DiscInfo* info = NewDiscInfo(1);
    if (info == nullptr)
        return nullptr;
    info->usedBlocks = info->maxSessionBlocks = info->maxTrackBlocks = blocks;
    info->discStatus = 1;
    info->mediaType = kGdtMediaDvd;
    info->dvdSpec = 1;
    info->sessionCount = 1;
    info->tracks[0] = {1, 1, 8, 0, 0, blocks};
    return info;
}

}  // namespace

int16_t tocToDiscInfo(const uint8_t* toc, uint32_t tocBytes, GDT_DiscInfo** info) {
    if (toc == nullptr || info == nullptr)
        return -1;
    const TocView view = ViewOf(toc, tocBytes);
    // Sized by the largest track number: descriptors need not come in track order.
    uint8_t tracks = 0;
    for (size_t i = 0; i < view.count; ++i) {
        if (TocView::IsTrack(view.At(i)))
            tracks = std::max(tracks, TocView::Point(view.At(i)));
    }
    // A TOC without tracks still gives a record, with trackCount 0, and success.
    GDT_DiscInfo* record = NewDiscInfo(tracks);
    if (record == nullptr)
        return engine_error::kNoMemory;
    FillFromToc(view, record);
    record->discStatus = 1;
    *info = record;
    return engine_error::kNone;
}

int16_t discInfoFromPureReader(deviceRef ref, GDT_DiscInfo** info, MMC_SenseData* /*sense*/,
                               char* rawPath) {
    if (ref == kImageFileDeviceRef || !DC_MacX_IsPureReader(ref))
        return -1;
    uint8_t* toc = nullptr;
    int tocLength = 0;
    char path[kPathBytes] = {};
    uint32_t dvdBlocks = 0;
    const int16_t code =
        DC_MacX_GetTOCnBSDPath(ref, &toc, &tocLength, path, kPathBytes, true, &dvdBlocks);
    // A CD arrives as a TOC and a DVD as a block count; having neither means there is no disc. The
    // TOC buffer is freed on this path as on the normal one.
    if (code != engine_error::kNone || (toc == nullptr && dvdBlocks == 0)) {
        std::free(toc);
        return -1;
    }
    int16_t result = engine_error::kNone;
    if (toc != nullptr) {
        // A negative length becomes 0 here; the cast alone would claim about 4 GB of TOC.
        result = tocToDiscInfo(toc, static_cast<uint32_t>(std::max(tocLength, 0)), info);
    } else {
        *info = DvdRomRecord(dvdBlocks);
        result = *info != nullptr ? engine_error::kNone : engine_error::kNoMemory;
    }
    std::free(toc);
    // Copies all 64 bytes whatever the path's length, so rawPath must have that much room.
    if (rawPath != nullptr)
        std::memcpy(rawPath, path, kPathBytes);
    return result;
}
