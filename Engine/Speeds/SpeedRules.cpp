/*
 * Works out write speeds from raw drive answers, without sending any command. SpeedsFromAtip gives
 * what the disc allows, CapabilitiesPage gives bounded access to the drive's mode page, and
 * RefineSpeeds merges the two, with GET PERFORMANCE data in place of the page's speeds for DVD.
 * MasksForDrive stands apart: it looks up a drive's top CD speed in a table of speed masks. Speeds
 * are whole multiples of 1x, rounded down from KB/s. Nothing is kept between calls, but a
 * CapabilitiesPage borrows the answer it was built on, which must outlive it.
 */
#include "Engine/Speeds/SpeedRules.h"

#include <algorithm>
#include <initializer_list>

#include "Base/ByteOrder.h"
#include "Engine/MMC/MMCUtilities.h"

namespace engine::speeds {
namespace {

constexpr size_t kModeHeader = 8;
constexpr uint8_t kCapabilitiesCode = 0x2A;
constexpr size_t kFirstDescriptor = 32;
constexpr size_t kDescriptorBytes = 4;
// The largest uint16_t: std::min replaces it with the first speed found, and its survival means
// that none was.
constexpr uint16_t kNoLow = 65535;
constexpr size_t kPerformanceHeader = 8;
constexpr size_t kPerformanceDescriptor = 16;
constexpr size_t kMaxPerformanceDescriptors = 20;

constexpr uint16_t kLowCodes[8] = {1, 2, 4, 8, 10, 16, 24, 32};

uint16_t HighFromCode(uint8_t code) {
    return code >= 1 && code <= 7 ? kLowCodes[code] : 1;
}

struct Range {
    uint16_t low;
    uint16_t high;
};

// CD-RW speeds when the ATIP has no A1 values, by disc subtype.
Range RewritableDefaults(uint8_t subtype) {
    switch (subtype) {
        case 1:
            return {4, 12};  // high speed
        case 2:
            return {16, 24};  // ultra speed
        case 3:
            return {24, 32};  // ultra speed plus
        default:
            return {1, 4};
    }
}

uint16_t Clamp(uint16_t v, uint16_t lo, uint16_t hi) {
    return std::min(std::max(v, lo), hi);
}

// DVD write speeds of GET PERFORMANCE: the highest raises `drive`, the lowest is `low`.
void ApplyPerformance(const uint8_t* answer, size_t bytes, uint16_t* drive, uint16_t* low) {
    if (answer == nullptr || bytes < kPerformanceHeader)
        return;
    const uint32_t stated = byteorder::LoadBE32(answer);
    // The stated length leaves out its own four bytes but counts the header's other four, hence
    // the - 4: a stated 36 means (36 - 4) / 16 = 2 descriptors. The buffer size and the fixed
    // maximum bound a larger claim.
    const size_t count = std::min({stated < 4 ? size_t{0} : (stated - 4) / kPerformanceDescriptor,
                                   kMaxPerformanceDescriptors,
                                   (bytes - kPerformanceHeader) / kPerformanceDescriptor});
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* d = answer + kPerformanceHeader + i * kPerformanceDescriptor;
        // Capped before the narrowing, which would wrap. 11080 KB/s over 1352 gives 8.
        const auto s = static_cast<uint16_t>(
            std::min<uint32_t>(byteorder::LoadBE32(d + 12) / kDvdKBpsPerX, 65535));
        *drive = std::max(*drive, s);
        *low = std::min(*low, s);
    }
}

uint16_t CdDriveSpeed(const CapabilitiesPage& page) {
    const uint8_t length = page.Length();
    const size_t at = length >= 28 ? 28 : (length == 20 ? 18 : 20);
    return page.Be16(at) / kCdKBpsPerX;
}

// The page's own write-speed descriptors (CLV or CAV, 1x to 64x).
void ApplyDescriptors(const CapabilitiesPage& page, uint16_t drive, uint16_t* low, uint16_t* high) {
    if (page.Be16(30) == 0) {
        *low = 0;
        *high = drive;
        return;
    }
    for (size_t i = 0; i < page.DescriptorCount(); ++i) {
        const size_t at = kFirstDescriptor + i * kDescriptorBytes;
        // Descriptor speeds are in KB/s: 4234 / 176 gives 24. An entry that fails the test below
        // is skipped and does not end the loop.
        const uint16_t s = page.Be16(at + 2) / kCdKBpsPerX;
        if (s < 1 || s > 64 || page.Byte(at) != 0 || (page.Byte(at + 1) & ~0x07) != 0)
            continue;
        *high = std::max(*high, s);
        *low = std::min(*low, s);
    }
}

// What a CD-RW's subtype allows, as the drive's speeds bend it.
void FitRewritable(const CdMediumSpeeds& medium, uint16_t drive, uint16_t* low, uint16_t* high) {
    *low = std::min(*low, medium.low);
    *high = std::max(*high, medium.high);
    // Subtypes 0 to 3 each have a fixed band, and both ends are pulled into it: a page low of 1
    // and high of 8 on a subtype 2 disc with speeds 16 to 24 become 16 and 24.
    switch (medium.subtype) {
        case 0:
            *high = Clamp(*high, 1, 4);
            *low = Clamp(*low, 1, 4);
            break;
        case 1:
            *low = Clamp(*low, 4, 12);
            *high = Clamp(*high, 4, 12);
            if (*high == 12 && drive == 10)
                *high = 10;
            break;
        case 2:
            *low = Clamp(*low, 16, 24);
            *high = Clamp(*high, 16, 24);
            break;
        case 3:
            *low = Clamp(*low, 24, 32);
            *high = Clamp(*high, 24, 32);
            break;
        default:
            break;
    }
    *high = std::max(*high, drive);
    // A slower drive pulls low back under the band: 8x with subtype 2 turns 16 into 8. Subtype 3
    // keeps its low.
    if (medium.subtype <= 2)
        *low = std::min(*low, drive);
}

constexpr uint32_t Mask(std::initializer_list<uint8_t> speeds) {
    uint32_t mask = 0;
    for (uint8_t s : speeds)
        mask |= speedBit(s);
    return mask;
}

struct MaskRow {
    // Compared for equality only; a speed between two rows does not take the lower one.
    uint16_t drive;
    uint32_t cdr;
    uint32_t cdrErasable;
    uint32_t rw;
    uint32_t rwErasable;
};

// With an erasable disc in, the drive reports that CD-RW's speeds; the CD-R column then lists
// the faster CD-R speeds such a drive has.
constexpr MaskRow kMaskRows[] = {
    {1, Mask({1}), Mask({1, 2}), Mask({1}), Mask({1})},
    {2, Mask({1, 2}), Mask({1, 2, 4}), Mask({2}), Mask({1, 2})},
    {4, Mask({1, 2, 4}), Mask({2, 4, 8}), Mask({2}), Mask({1, 2, 4})},
    {6, Mask({1, 2, 4, 6}), Mask({2, 4, 8, 12}), Mask({2, 4}), Mask({1, 2, 4, 6})},
    {8, Mask({2, 4, 8}), Mask({2, 4, 8, 12}), Mask({2, 4}), Mask({2, 4, 8})},
    {10, Mask({2, 4, 8, 10}), Mask({8, 12, 16, 20, 24}), Mask({2, 4, 8, 10}), Mask({2, 4, 8, 10})},
    {12, Mask({2, 4, 8, 12}), Mask({4, 8, 12, 16, 24, 32, 36}), Mask({2, 4, 8}),
     Mask({2, 4, 8, 12})},
    {16, Mask({2, 4, 8, 12, 16}), Mask({4, 8, 12, 16, 24, 32, 40, 48}), Mask({2, 4, 10}),
     Mask({2, 4, 8, 12, 16})},
    {20, Mask({4, 8, 12, 16, 20}), Mask({4, 8, 12, 16, 24, 32, 40, 48}), Mask({2, 4, 8, 10}),
     Mask({4, 8, 12, 16, 20})},
    {24, Mask({4, 8, 12, 16, 20, 24}), Mask({4, 8, 12, 16, 24, 32, 40, 48}), Mask({2, 4, 8, 10}),
     Mask({4, 8, 12, 16, 20, 24})},
    {28, Mask({8, 12, 16, 20, 24, 28}), Mask({4, 8, 12, 16, 24, 32, 40, 48, 52}),
     Mask({2, 4, 8, 10}), Mask({8, 12, 16, 20, 24, 28})},
    {32, Mask({4, 8, 12, 16, 20, 24, 32}), Mask({4, 8, 12, 16, 24, 32, 40, 48, 52}),
     Mask({2, 4, 8, 10, 12}), Mask({4, 8, 12, 16, 20, 24, 32})},
    {36, Mask({4, 8, 12, 16, 24, 32, 36}), Mask({4, 8, 12, 16, 24, 32, 40, 48, 52}),
     Mask({2, 4, 8, 10, 12}), Mask({4, 8, 12, 16, 24, 32, 36})},
    {40, Mask({4, 8, 12, 16, 24, 32, 40}), Mask({4, 8, 12, 16, 24, 32, 40, 48, 52}),
     Mask({4, 8, 10, 12}), Mask({4, 8, 16, 20, 24, 32, 40})},
    {48, Mask({4, 8, 12, 16, 24, 32, 40, 48}), Mask({4, 8, 12, 16, 24, 32, 40, 48, 52}),
     Mask({4, 8, 10, 12, 16, 20, 24}), Mask({4, 8, 12, 16, 24, 32, 40, 48})},
    {50, Mask({4, 8, 12, 16, 24, 32, 40, 48, 50}), Mask({4, 8, 12, 16, 24, 32, 40, 48, 52}),
     Mask({4, 8, 10, 12, 16, 20, 24, 32}), Mask({4, 8, 12, 16, 24, 32, 40, 50})},
    {52, Mask({4, 8, 12, 16, 24, 32, 40, 48, 52}), Mask({4, 8, 12, 16, 24, 32, 40, 48, 52}),
     Mask({4, 8, 10, 12, 16, 20, 24, 32}), Mask({4, 8, 12, 16, 24, 32, 40, 48, 52})},
    {54, Mask({8, 16, 32, 40, 48, 54}), Mask({8, 16, 32, 40, 48, 54}),
     Mask({4, 8, 10, 12, 16, 20, 24, 32}), Mask({8, 16, 32, 40, 48, 54})},
};
// Used for a speed with no row of its own, 30 for example. The 0 is a filler that is not compared.
constexpr MaskRow kOtherDrives = {0, Mask({2, 4, 8, 12}), Mask({8, 12, 16, 20, 24, 32}),
                                  Mask({2, 4, 8}), Mask({2, 4, 8, 12})};

}  // namespace

CapabilitiesPage::CapabilitiesPage(const uint8_t* answer, size_t answerBytes) {
    if (answer == nullptr || answerBytes < kModeHeader)
        return;
    // The page follows the header and any block descriptors, whose length is taken from byte 7:
    // with 8 bytes of them it starts at 16.
    const size_t start = kModeHeader + answer[7];
    // Leaving page_ null and bytes_ 0 makes Valid false and every Byte read 0.
    if (start >= answerBytes)
        return;
    page_ = answer + start;
    bytes_ = answerBytes - start;
}

bool CapabilitiesPage::Valid() const {
    return page_ != nullptr && (page_[0] & 0x3F) == kCapabilitiesCode;
}

uint8_t CapabilitiesPage::Byte(size_t at) const {
    return at < bytes_ ? page_[at] : 0;
}

size_t CapabilitiesPage::DescriptorCount() const {
    // A 64-byte answer with the page at 8 leaves 56 bytes, room for (56 - 32) / 4 = 6 descriptors
    // whatever count the page claims.
    const size_t inAnswer =
        bytes_ > kFirstDescriptor ? (bytes_ - kFirstDescriptor) / kDescriptorBytes : 0;
    return std::min<size_t>(Be16(30), inAnswer);
}

CdMediumSpeeds SpeedsFromAtip(const uint8_t* atip) {
    CdMediumSpeeds m;
    m.rewritable = (atip[6] & 0x40) != 0;
    m.subtype = (atip[6] >> 3) & 0x07;
    // This bit says that byte 16 carries speed codes: 0x23 there gives low code 2, 4x, and high
    // code 3, 8x. Without it a CD-R keeps the 1x defaults.
    if ((atip[6] & 0x04) != 0) {
        m.low = kLowCodes[(atip[16] >> 4) & 0x07];
        m.high = HighFromCode(atip[16] & 0x0F);
    } else if (m.rewritable) {
        const Range r = RewritableDefaults(m.subtype);
        m.low = r.low;
        m.high = r.high;
    }
    return m;
}

Refined RefineSpeeds(const CapabilitiesPage& page, bool dvd, const CdMediumSpeeds& medium,
                     const uint8_t* performance, size_t performanceBytes) {
    uint16_t high = 0;
    uint16_t low = kNoLow;
    uint16_t drive = 1;
    // A DVD has no ATIP, so whatever the caller passed as medium is replaced by 1x.
    const CdMediumSpeeds m = dvd ? CdMediumSpeeds{} : medium;
    if (dvd)
        ApplyPerformance(performance, performanceBytes, &drive, &low);
    else
        drive = CdDriveSpeed(page);
    // The first descriptor ends at byte 36, and the length field leaves out the page's first two
    // bytes, so 34 is the shortest page that can hold one.
    if (page.Length() < 34 || dvd) {
        if (drive == 0)
            drive = m.high;
        if (low == kNoLow)
            low = 1;
        high = drive;
    } else {
        ApplyDescriptors(page, drive, &low, &high);
    }
    if (dvd) {
        high = drive;
    } else if (!m.rewritable) {
        if (low == kNoLow)
            low = 1;
        high = high == 0 ? drive : std::max(high, drive);
    } else {
        FitRewritable(m, drive, &low, &high);
    }
    // Refining low and high apart can leave them crossed; raising high keeps low <= high.
    high = std::max(high, low);
    if (!dvd)
        high = std::max(high, m.high);
    return {low, high};
}

DriveMasks MasksForDrive(uint16_t driveX, bool erasableDisc, bool writesCdRw) {
    const MaskRow* row = &kOtherDrives;
    for (const MaskRow& r : kMaskRows) {
        if (r.drive == driveX)
            row = &r;
    }
    DriveMasks masks;
    masks.cdr = erasableDisc ? row->cdrErasable : row->cdr;
    masks.cdrw = writesCdRw ? (erasableDisc ? row->rwErasable : row->rw) : 0;
    // Inferred from the speed, not asked of the drive. The lower bound applies with an erasable
    // disc in because driveX is then the CD-RW speed.
    masks.burnProof = driveX > 23 || (erasableDisc && driveX > 7);
    return masks;
}

}  // namespace engine::speeds
