// MODE SENSE(10): the capabilities page 2Ah, the write parameters page 05h and the vendor
// link page 30h. Nothing is changeable and nothing is saved.

#include <algorithm>

#include "Platform/Emulator/Commands/Command.h"

namespace platform::emulator {

namespace {

constexpr uint8_t kWriteParameters = 0x05;
constexpr uint8_t kCapabilities = 0x2A;
constexpr uint8_t kVendorLink = 0x30;
constexpr uint8_t kAllPages = 0x3F;

const std::vector<WriteSpeed>& SpeedsForMedium(const RecorderState& st) {
    return profile::IsDvd(st.CurrentProfile()) ? st.model.dvdWriteSpeeds : st.model.cdWriteSpeeds;
}

uint8_t ReadBits(const RecorderModel& m) {
    uint8_t b = 0;
    if (m.Supports(profile::kCdR))
        b |= 0x01;
    if (m.Supports(profile::kCdRw))
        b |= 0x02;
    if (m.Supports(profile::kCdRom))
        b |= 0x04;  // method 2 packets
    if (m.Supports(profile::kDvdRom))
        b |= 0x08;
    if (m.Supports(profile::kDvdMinusR))
        b |= 0x10;
    if (m.Supports(profile::kDvdRam))
        b |= 0x20;
    return b;
}

uint8_t WriteBits(const RecorderModel& m) {
    uint8_t b = 0;
    if (m.Writes(profile::kCdR))
        b |= 0x01;
    if (m.Writes(profile::kCdRw))
        b |= 0x02;
    if (m.testWrite && (b != 0))
        b |= 0x04;
    if (m.Writes(profile::kDvdMinusR))
        b |= 0x10;
    if (m.Writes(profile::kDvdRam))
        b |= 0x20;
    return b;
}

std::vector<uint8_t> CapabilitiesPage(const RecorderState& st) {
    const RecorderModel& m = st.model;
    const auto& speeds = SpeedsForMedium(st);
    const bool dvd = profile::IsDvd(st.CurrentProfile());
    const uint16_t readSpeed = dvd ? m.maxDvdReadKBps : m.maxCdReadKBps;
    const uint16_t writeSpeed = speeds.empty() ? 0 : speeds.front().kBps;
    const size_t size = m.shortCapabilitiesPage ? 26 : 32 + 4 * speeds.size();
    std::vector<uint8_t> p(size, 0);
    p[0] = kCapabilities;
    p[1] = static_cast<uint8_t>(size - 2);
    p[2] = ReadBits(m);
    p[3] = WriteBits(m);
    p[4] = static_cast<uint8_t>(0x71 | (m.bufferUnderrunFree ? 0x80 : 0));
    p[5] = 0x1F;  // what READ CD delivers: CD-DA, accurate stream, R-W raw and corrected, C2
    p[6] = static_cast<uint8_t>(0x29 | (st.preventRemoval ? 0x02 : 0));  // tray, eject, lock
    p[7] = m.cdTextRead ? 0x20 : 0x00;  // R-W in the lead-in: CD-Text
    PutBE16(p, 8, readSpeed);
    PutBE16(p, 10, 256);
    PutBE16(p, 12, m.bufferSizeKB);
    PutBE16(p, 14, readSpeed);
    PutBE16(p, 18, writeSpeed);
    PutBE16(p, 20, writeSpeed);
    if (m.shortCapabilitiesPage)
        return p;
    p[27] = speeds.empty() ? 0 : speeds.front().rotationControl;
    PutBE16(p, 28, writeSpeed);
    PutBE16(p, 30, static_cast<uint16_t>(speeds.size()));
    for (size_t i = 0; i < speeds.size(); ++i) {
        p[32 + 4 * i + 1] = speeds[i].rotationControl;
        PutBE16(p, 32 + 4 * i + 2, speeds[i].kBps);
    }
    return p;
}

std::vector<uint8_t> WriteParametersPage(const RecorderState& st) {
    std::vector<uint8_t> p(52, 0);
    p[0] = kWriteParameters;
    p[1] = static_cast<uint8_t>(p.size() - 2);
    p[2] = static_cast<uint8_t>((st.model.bufferUnderrunFree ? 0x40 : 0) | 0x01);  // TAO
    p[3] = 0x04;          // data track, uninterrupted
    p[4] = 0x08;          // Mode 1
    PutBE16(p, 14, 150);  // audio pause
    return p;
}

std::vector<uint8_t> VendorLinkPage(const RecorderState& st) {
    std::vector<uint8_t> p(16, 0);
    p[0] = kVendorLink;
    p[1] = static_cast<uint8_t>(p.size() - 2);
    p[2] = 0x01;  // the drive has the switch
    p[3] = st.linkSwitch ? 0x01 : 0x00;
    return p;
}

bool WritesAnything(const RecorderModel& m) {
    return !m.cdWriteSpeeds.empty() || !m.dvdWriteSpeeds.empty();
}

// The page or pages asked for; empty when the drive has none of them.
std::vector<uint8_t> Pages(const RecorderState& st, uint8_t code) {
    std::vector<uint8_t> out;
    auto add = [&out](const std::vector<uint8_t>& page) {
        out.insert(out.end(), page.begin(), page.end());
    };
    if ((code == kWriteParameters || code == kAllPages) && WritesAnything(st.model))
        add(WriteParametersPage(st));
    if (code == kCapabilities || code == kAllPages)
        add(CapabilitiesPage(st));
    if ((code == kVendorLink || code == kAllPages) && st.model.vendorLinkPage)
        add(VendorLinkPage(st));
    return out;
}

}  // namespace

Reply ModeSense10(CommandContext& ctx) {
    const uint8_t pageControl = ctx.cdb.At(2) >> 6;
    const uint8_t code = ctx.cdb.At(2) & 0x3F;
    if (pageControl == 3)
        return Reply::Check(sense::kSavingNotSupported);
    if (ctx.cdb.At(3) != 0)
        return Reply::Check(sense::kInvalidFieldInCdb);  // subpages
    std::vector<uint8_t> pages = Pages(ctx.state, code);
    if (pages.empty())
        return Reply::Check(sense::kInvalidFieldInCdb);
    if (pageControl == 1) {
        // Changeable values: no bit may be changed (page code and length stay).
        for (size_t at = 0; at < pages.size(); at += pages[at + 1] + 2u)
            std::fill(pages.begin() + static_cast<long>(at) + 2,
                      pages.begin() + static_cast<long>(at) + 2 + pages[at + 1], 0);
    }
    std::vector<uint8_t> v(8, 0);
    v.insert(v.end(), pages.begin(), pages.end());
    PutBE16(v, 0, static_cast<uint16_t>(v.size() - 2));
    return Reply::Answer(std::move(v), ctx.cdb.Be16(7));
}

}  // namespace platform::emulator
