// Listing the sessions of the disc in a drive.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/EngineErrors.h"
#include "Engine/Device/DriveHold.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/Sessions/DriveBlockSource.h"
#include "Engine/Sessions/SessionDescription.h"
#include "Engine/Sessions/TNC_Sessions.h"

namespace {

using engine::sessions::DescribeSession;
using engine::sessions::DriveBlockSource;

constexpr uint16_t kDiscInfoBytes = 64;
constexpr uint16_t kTrackInfoBytes = 64;
constexpr uint16_t kFullTocBytes = 2048;
constexpr size_t kTocDescriptorBytes = 11;
constexpr uint8_t kPointFirstTrack = 0xA0;

// Session and first track of each session from the A0h points of the full TOC.
int16_t FromFullToc(deviceRef ref, std::vector<TNC_ISO9660Session>& entries) {
    uint8_t toc[kFullTocBytes] = {};
    if (int16_t rc = MMC_GetTOC(ref, toc, sizeof toc, 2, 0, 1, nullptr); rc != 0)
        return rc;
    // The length field does not count its own two bytes, hence the + 2. The buffer size caps a TOC
    // that claims more.
    const size_t end = std::min<size_t>(sizeof toc, size_t{byteorder::LoadBE16(toc)} + 2);
    // Descriptors follow a 4-byte header: a length field of 46 gives an end of 48 and four
    // descriptors, at 4, 15, 26 and 37.
    for (size_t at = 4; at + kTocDescriptorBytes <= end; at += kTocDescriptorBytes) {
        const uint8_t* d = toc + at;
        const uint8_t session = d[0];
        // Session numbers count from 1 and index `entries` below, so 0 or a number past the count
        // has to be skipped.
        if (d[3] != kPointFirstTrack || session == 0 || session > entries.size())
            continue;
        TNC_ISO9660Session& e = entries[session - 1];
        e.sessionNumber = session;
        // Provisional: Examine replaces it when the track itself reports mode 1 or 2.
        e.dataMode = d[9] != 0 ? 2 : 1;  // disc type: CD-I or CD-ROM XA
        e.trackNumber = d[8];
        e.deviceRef = ref;
    }
    return engine_error::kNone;
}

// Start, size and data mode from the track; the file system from the blocks at its start.
void Examine(TNC_ISO9660Session& e, bool dvd) {
    uint8_t info[kTrackInfoBytes] = {};
    // Track 0 means the TOC had no A0h point for this session. A cleared entry is what tells the
    // caller to drop it.
    if (e.trackNumber == 0 || MMC_GetTrackInfo(e.deviceRef, e.trackNumber, info, sizeof info,
                                               nullptr) != engine_error::kNone) {
        e = {};
        return;
    }
    e.startBlock = byteorder::LoadBE32(info + 8);
    e.blocks = byteorder::LoadBE32(info + 24);
    const uint8_t mode = info[6] & 0x0F;
    if (mode == 1 || mode == 2)
        e.dataMode = mode;
    // Made only now, because the source copies the data mode and the track may just have corrected
    // it.
    DriveBlockSource source(e.deviceRef, e.dataMode, dvd);
    if (!DescribeSession(source, e.startBlock, &e))
        e = {};
}

}  // namespace

// Counts the sessions, fills in where each starts, then keeps those that hold a file system. The
// result is one malloc block that the caller has to free; a disc without such sessions gives
// success, a null list and a count of 0.
int16_t TNC_GetValidISOSessionInfo(deviceRef ref, TNC_ISO9660Session** sessions, uint16_t* count) {
    if (sessions == nullptr || count == nullptr)
        return engine_error::kBadArgument;
    *sessions = nullptr;
    *count = 0;
    engine::device::ScopedDriveHold hold(ref);
    uint8_t disc[kDiscInfoBytes] = {};
    if (int16_t rc = MMC_GetDiscInfo(ref, disc, sizeof disc, nullptr); rc != 0)
        return rc;
    // The count includes an empty last session (all of a blank disc), which has no TOC.
    const bool lastEmpty = (disc[2] >> 2 & 0x03) == 0;
    // Three sessions with an empty last one give 2; a blank disc reporting 1 gives 0.
    const uint8_t n = static_cast<uint8_t>(disc[4] - (lastEmpty && disc[4] > 0 ? 1 : 0));
    if (n == 0)
        return engine_error::kNone;

    std::vector<TNC_ISO9660Session> entries(n, TNC_ISO9660Session{});
    const bool dvd = engine::sessions::IsDvdMedia(ref);
    // A DVD needs no TOC here: session i + 1 is looked up as track i + 1, in mode 1.
    if (dvd) {
        for (uint8_t i = 0; i < n; ++i) {
            entries[i].sessionNumber = entries[i].trackNumber = static_cast<uint8_t>(i + 1);
            entries[i].dataMode = 1;
            entries[i].deviceRef = ref;
        }
    } else if (int16_t rc = FromFullToc(ref, entries); rc != 0) {
        return rc;
    }
    std::vector<TNC_ISO9660Session> valid;
    for (auto& e : entries) {
        Examine(e, dvd);
        // Entries that Examine cleared have zeros in both fields.
        if (e.sessionNumber != 0 && e.deviceRef != 0)
            valid.push_back(e);
    }
    if (valid.empty())
        return engine_error::kNone;
    auto* out =
        static_cast<TNC_ISO9660Session*>(std::malloc(valid.size() * sizeof(TNC_ISO9660Session)));
    if (out == nullptr)
        return engine_error::kNoMemory;
    std::memcpy(out, valid.data(), valid.size() * sizeof(TNC_ISO9660Session));
    *sessions = out;
    *count = static_cast<uint16_t>(valid.size());
    return engine_error::kNone;
}
