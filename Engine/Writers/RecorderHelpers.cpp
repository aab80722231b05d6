/*
 * Reads disc, track and mode page data from the drive and decodes fields at fixed offsets, or
 * changes one bit of a mode page and selects the page back. The functions keep no state between
 * calls; only the choice of underrun protection is stored, in the writer's handle. That choice is
 * made by trial, which changes the drive's pages, so the writer's Open runs it before selecting
 * its own write parameters.
 */
#include "Engine/Writers/RecorderHelpers.h"

#include <vector>

#include "Base/ByteOrder.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"
#include "Engine/MMC/ModePage.h"
#include "Engine/Writers/WriteParametersPage.h"

namespace {

using writeparameters::kBufe;
constexpr uint8_t kVendorLinkPage = 0x30;
constexpr uint8_t kCapabilitiesPage = 0x2A;
constexpr uint8_t kFormatTypeDvdPlusRw = 0x26;
constexpr uint16_t kDiscInfoWaitSeconds = 180;
constexpr uint16_t kFormatWaitSeconds = 1200;
constexpr uint32_t kCdKBps = 176;
constexpr uint32_t kDvdKBps = 1385;

bool IsWriteOnceDvd(uint16_t p) {
    using namespace media_profile;
    return p == kDvdMinusR || p == kDvdMinusRDl || p == kDvdPlusR || p == kDvdPlusRDl;
}

// The first track of the last session; -1 for a complete disc, 0 when unreadable.
int TrackOfLastSession(deviceRef ref) {
    uint8_t info[48] = {};
    if (MMC_GetDiscInfo(ref, info, sizeof info, nullptr) != 0)
        return 0;
    const uint8_t status = info[2] & 0x03;
    if (status == 2)
        return -1;
    if (status == 0)
        return 1;
    return info[6] - info[3] + 1;
}

// Starts from the drive's default page, so the select also puts the other write parameters back to
// their defaults.
int16_t SelectBufe(deviceRef ref, bool on) {
    ModePage page;
    if (int16_t rc = writeparameters::Read(ref, kPageControlDefault, &page))
        return rc;
    page[2] = static_cast<uint8_t>(on ? page[2] | kBufe : page[2] & ~kBufe);
    return page.Select(ref, nullptr);
}

void WaitForDisc(deviceRef ref) {
    MMC_Util_WaitDiscInfoReady(ref, kFormatWaitSeconds, 1);
}

}  // namespace

int32_t getNextWriteAddr(deviceRef ref, uint16_t dvdProfile) {
    MMC_Util_WaitDiscInfoReady(ref, kDiscInfoWaitSeconds, 1);
    uint8_t track = 1;
    if (IsWriteOnceDvd(dvdProfile)) {
        const int t = TrackOfLastSession(ref);
        // 0 and -1 are already this function's own results for unknown and complete, so they pass
        // straight out.
        if (t <= 0)
            return t;
        track = static_cast<uint8_t>(t);
    } else if (dvdProfile == 0) {
        // On a CD the incomplete track is asked for by the number FFh, so its real number need not
        // be known.
        track = 0xFF;
    }
    uint8_t info[28] = {};
    MMC_SenseData sense;
    const int16_t rc = MMC_GetTrackInfo(ref, track, info, sizeof info, &sense);
    // Sense data counts as a failure even when the command returned 0.
    if (rc != 0 || sense != MMC_SenseData{})
        return 0;
    return static_cast<int32_t>(byteorder::LoadBE32(info + (dvdProfile != 0 ? 12 : 8)));
}

int SetupJustLink(deviceRef ref, bool on) {
    ModePage page;
    if (page.Read(ref, kVendorLinkPage, kPageControlCurrent, 68, nullptr) != 0 || page.Size() < 4)
        return 0;
    const bool hasFeature = page[2] & 0x01;
    // Without the feature there is nothing to switch off, so "off" counts as done and "on" does
    // not.
    if (!hasFeature)
        return on ? 0 : 1;
    page[3] = static_cast<uint8_t>(on ? page[3] | 0x01 : page[3] & ~0x01);
    return page.Select(ref, nullptr) == 0 ? 1 : 0;
}

int16_t formatDVDPlusRW(deviceRef ref, bool full) {
    uint8_t head[12] = {};
    if (int16_t rc = MMC_ReadFormatCapacities(ref, head, sizeof head, nullptr))
        return rc;
    const uint8_t current = head[8] & 0x03;
    if (current == 3 || (current == 2 && !full))
        return 0;
    // The length byte leaves out the 4-byte header: a value of 16 gives 20 bytes, which hold the
    // current descriptor at 4 and one format descriptor at 12.
    const uint16_t length = static_cast<uint16_t>(head[3] + 4);
    std::vector<uint8_t> list(length, 0);
    if (int16_t rc = MMC_ReadFormatCapacities(ref, list.data(), length, nullptr))
        return rc;
    // Descriptors after the current/maximum one, 8 bytes each.
    for (size_t at = 12; at + 8 <= length; at += 8) {
        if ((list[at + 4] >> 2) != kFormatTypeDvdPlusRw)
            continue;
        // Byte 1 asks for an immediate return, so the format is still running when the command
        // comes back and must be waited for.
        uint8_t parameters[12] = {0x00, 0x82, 0x00, 0x08};
        std::copy(&list[at], &list[at] + 8, parameters + 4);
        if (full) {
            byteorder::StoreBE32(parameters + 4, 0);
            parameters[11] = 1;
        }
        const int16_t rc = MMC_FormatUnit(ref, parameters, sizeof parameters, nullptr);
        WaitForDisc(ref);
        MMC_CloseSessionTrack(ref, 0, 0, 0, nullptr);
        WaitForDisc(ref);
        MMC_CloseSessionTrack(ref, 2, 0, 0, nullptr);
        WaitForDisc(ref);
        // Only the format's own code is returned; the two closing commands run even after it
        // failed, and their codes are dropped.
        return rc;
    }
    // A drive that lists no such format also gives 0, so 0 does not prove that a format ran.
    return 0;
}

void setupBufferUnderrunType(deviceRef ref, myBurnEng_Pack* h) {
    if (ref == kNoDeviceRef || ref == kImageFileDeviceRef || h == nullptr ||
        h->burnProofType == kBurnProofNone)
        return;
    if (SelectBufe(ref, true) == 0) {
        ModePage current;
        // The page is read back because a drive may accept the select without keeping the bit.
        if (writeparameters::Read(ref, kPageControlCurrent, &current) == 0 &&
            (current[2] & kBufe)) {
            h->burnProofType = kBurnProofBufe;
            return;
        }
    }
    if (SetupJustLink(ref, true) == 1) {
        h->burnProofType = kBurnProofVendorPage;
        return;
    }
    h->burnProofType = kBurnProofNone;
    h->bBurnProof = false;
}

uint16_t getCurrentSpeed(deviceRef ref, bool isDVD) {
    uint8_t data[64] = {};
    int16_t rc = DC_MacX_ModeSense10(ref, kCapabilitiesPage, kPageControlCurrent, sizeof data, data,
                                     nullptr);
    if (rc == kQuerySendItYourself)
        rc = MMC_ModeSense10(ref, kCapabilitiesPage, kPageControlCurrent, sizeof data, data,
                             nullptr);
    if (rc != 0)
        return 0;
    // Block descriptors may stand between the 8-byte header and the page; with none, the page
    // starts at 8.
    const size_t at = 8 + byteorder::LoadBE16(data + 6);
    if (at + 30 > sizeof data || (data[at] & 0x3F) != kCapabilitiesPage)
        return 0;
    const uint8_t* page = data + at;
    // A page shorter than 28 bytes after its 2-byte head ends before the field at 28, so the older
    // one at 20 is used.
    const uint32_t kBps = byteorder::LoadBE16(page + (page[1] < 28 ? 20 : 28));
    // Division rounds down: 7056 kB/s on a CD gives 40, and less than 1x gives 0, the same as
    // unknown.
    return static_cast<uint16_t>(kBps / (isDVD ? kDvdKBps : kCdKBps));
}
