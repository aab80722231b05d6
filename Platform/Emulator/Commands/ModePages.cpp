/*
 * Builds the mode pages from the present state of the drive each time they are asked for. A table
 * pairs each page code with a test on the model, which says whether the drive has the page, and a
 * function that builds its bytes. CurrentModePages walks the table and joins the pages that match
 * the requested code. The builders only read the state, so a change such as a locked tray or a new
 * write speed shows in the next call without any update step.
 */
#include "Platform/Emulator/Commands/ModePages.h"

#include <array>

#include "Platform/Emulator/Commands/Command.h"

namespace platform::emulator {

namespace {

using namespace modepage;

// `size` is the whole page including the code and length bytes, and must be at least 2. The length
// byte counts what follows: a 12-byte page stores 10.
std::vector<uint8_t> EmptyPage(uint8_t code, size_t size) {
    std::vector<uint8_t> p(size, 0);
    p[0] = code;
    p[1] = static_cast<uint8_t>(size - 2);
    return p;
}

// Follows the profiles the model can read, whatever medium is in the drive.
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
    // Has to stay between the CD and DVD tests: at this point a nonzero `b` means the drive writes
    // CDs, so a drive that writes only DVDs does not get the test write bit.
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
    const auto& speeds = st.WriteSpeeds();
    const bool dvd = profile::IsDvd(st.CurrentProfile());
    const uint16_t readSpeed = dvd ? m.maxDvdReadKBps : m.maxCdReadKBps;
    // Takes the first entry as the maximum, so the speed list has to start with the fastest.
    const uint16_t maxWrite = speeds.empty() ? 0 : speeds.front().kBps;
    const uint16_t writeSpeed = st.CurrentWriteSpeed();
    // The long page has 32 fixed bytes and 4 per speed: three speeds make 44 bytes, with 42 in the
    // length byte.
    std::vector<uint8_t> p =
        EmptyPage(kCapabilities, m.shortCapabilitiesPage ? 26 : 32 + 4 * speeds.size());
    p[2] = ReadBits(m);
    p[3] = WriteBits(m);
    p[4] = static_cast<uint8_t>(0x71 | (m.bufferUnderrunFree ? 0x80 : 0));
    // What READ CD delivers: CD-DA, accurate stream, R-W raw and corrected, C2; ISRC and UPC
    // are read from the Q sub-channel.
    p[5] = 0x7F;
    p[6] = static_cast<uint8_t>(0x29 | (st.preventRemoval ? 0x02 : 0));  // tray, eject, lock
    p[7] = m.cdTextRead ? 0x20 : 0x00;  // R-W in the lead-in: CD-Text
    PutBE16(p, 8, readSpeed);
    PutBE16(p, 10, 256);
    PutBE16(p, 12, m.bufferSizeKB);
    PutBE16(p, 14, readSpeed);
    PutBE16(p, 18, maxWrite);
    PutBE16(p, 20, writeSpeed);
    // The short page ends at byte 25, so it must be returned before the writes from byte 27 on.
    if (m.shortCapabilitiesPage)
        return p;
    p[27] = speeds.empty() ? 0 : speeds.front().rotationControl;
    PutBE16(p, 28, writeSpeed);
    PutBE16(p, 30, static_cast<uint16_t>(speeds.size()));
    // Each speed takes four bytes, the first left zero. Entry 1 starts at byte 36, with the
    // rotation control at 37 and the speed at 38 and 39.
    for (size_t i = 0; i < speeds.size(); ++i) {
        p[32 + 4 * i + 1] = speeds[i].rotationControl;
        PutBE16(p, 32 + 4 * i + 2, speeds[i].kBps);
    }
    return p;
}

// Copied as the write parameters hold it, not rebuilt from the model.
std::vector<uint8_t> WriteParametersPage(const RecorderState& st) {
    const auto& bytes = st.writeParameters.Bytes();
    return {bytes.begin(), bytes.end()};
}

// Byte 2 is fixed, while byte 3 follows the switch as it is set now.
std::vector<uint8_t> VendorLinkPage(const RecorderState& st) {
    std::vector<uint8_t> p = EmptyPage(kVendorLink, 16);
    p[2] = 0x01;  // the drive has the switch
    p[3] = st.linkSwitch ? 0x01 : 0x00;
    return p;
}

std::vector<uint8_t> ErrorRecoveryPage(const RecorderState&) {
    std::vector<uint8_t> p = EmptyPage(kErrorRecovery, 12);
    p[2] = 0x80;  // AWRE
    p[3] = 16;    // read retries
    p[8] = 16;    // write retries
    return p;
}

std::vector<uint8_t> PowerConditionPage(const RecorderState&) {
    return EmptyPage(kPowerCondition, 12);  // no timers enabled
}

std::vector<uint8_t> CdParametersPage(const RecorderState&) {
    std::vector<uint8_t> p = EmptyPage(kCdParameters, 8);
    PutBE16(p, 4, 60);  // S units per M
    PutBE16(p, 6, 75);  // F units per S
    return p;
}

std::vector<uint8_t> CdAudioControlPage(const RecorderState&) {
    std::vector<uint8_t> p = EmptyPage(kCdAudioControl, 16);
    p[2] = 0x04;  // IMMED
    p[8] = 0x01;  // port 0: left channel, full volume
    p[9] = 0xFF;
    p[10] = 0x02;  // port 1: right channel
    p[11] = 0xFF;
    return p;
}

bool WritesAnything(const RecorderModel& m) {
    return !m.cdWriteSpeeds.empty() || !m.dvdWriteSpeeds.empty();
}

// Gives pages without a condition a test to call, so that each row of the table has one and the
// loop needs no null check.
bool Always(const RecorderModel&) {
    return true;
}
bool ReadsCd(const RecorderModel& m) {
    return m.Supports(profile::kCdRom);
}
bool HasVendorLink(const RecorderModel& m) {
    return m.vendorLinkPage;
}

// One row of the page table. Both pointers are called unchecked, so neither may be null, and
// `code` must equal the code that `build` writes into the page.
struct PageSource {
    uint8_t code;
    bool (*present)(const RecorderModel&);
    std::vector<uint8_t> (*build)(const RecorderState&);
};

// In page-code order, as MODE SENSE of all pages returns them.
constexpr std::array kPages{
    PageSource{kErrorRecovery, Always, ErrorRecoveryPage},
    PageSource{kWriteParameters, WritesAnything, WriteParametersPage},
    PageSource{kCdParameters, ReadsCd, CdParametersPage},
    PageSource{kCdAudioControl, ReadsCd, CdAudioControlPage},
    PageSource{kPowerCondition, Always, PowerConditionPage},
    PageSource{kCapabilities, Always, CapabilitiesPage},
    PageSource{kVendorLink, HasVendorLink, VendorLinkPage},
};

}  // namespace

// A single code gives one page, and kAllPages gives those the model has, in table order. A code
// that is unknown, or whose page this model lacks, gives an empty vector, which the caller has to
// recognise.
std::vector<uint8_t> CurrentModePages(const RecorderState& st, uint8_t code) {
    std::vector<uint8_t> out;
    for (const PageSource& source : kPages) {
        // The model test applies to a single requested page as well, so asking for a page by its
        // code cannot bring up one the drive lacks.
        if ((code != kAllPages && code != source.code) || !source.present(st.model))
            continue;
        const auto page = source.build(st);
        out.insert(out.end(), page.begin(), page.end());
    }
    return out;
}

}  // namespace platform::emulator
