/*
 * Condenses a drive's disc information into track and session counts, a disc type and a blank
 * flag, and searches a drive list for a WRITE CONTINUE recorder. The answer comes from one of two
 * commands and is checked in full before the first output is stored, which is what keeps the
 * outputs untouched on failure.
 */
#include <algorithm>
#include <cstring>

#include "Base/ByteOrder.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/DriveDigests/DriveDigests.h"
#include "Engine/DriveDigests/OptionalOutput.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"

using digest::Put;

namespace {

constexpr uint16_t kAnswerBytes = 64;

enum DiscStatus : uint8_t { kEmpty = 0, kAppendable = 1, kComplete = 2 };

bool ReadDiscInformation(deviceRef ref, uint8_t (&answer)[kAnswerBytes]) {
    if (DC_MacX_ReadDiscInfo(ref, answer, kAnswerBytes, nullptr) == 0)
        return true;
    // Clears whatever the failed first command may have left, so the second starts from zeros.
    std::memset(answer, 0, sizeof answer);
    return MMC_GetDiscInfo(ref, answer, kAnswerBytes, nullptr) == 0;
}

struct Counts {
    uint16_t sessions = 0;
    uint16_t tracks = 0;
};

// False for counts no disc can have (the drive's bytes are not trusted to be consistent).
bool CountsOf(const uint8_t* answer, uint8_t status, Counts* out) {
    const uint8_t first = answer[3];
    const uint8_t sessions = answer[4];
    const uint8_t lastInLast = answer[6];
    // An empty disc keeps the zero counts, whatever bytes 3, 4 and 6 hold.
    if (status == kEmpty)
        return true;
    if (sessions == 0 || lastInLast < first)
        return false;
    // An appendable disc's last session is still open and is left out. With first track 1, 2
    // sessions and last track 3, it gives 1 session and 2 tracks; a complete disc gives 2 and 3.
    out->sessions = status == kAppendable ? sessions - 1 : sessions;
    out->tracks = static_cast<uint16_t>(lastInLast - first + (status == kComplete ? 1 : 0));
    return true;
}

}  // namespace

int16_t getSimpleDiscInfo(deviceRef ref, uint8_t* firstTrack, uint16_t* sessions, uint16_t* tracks,
                          uint8_t* discType, bool* blank, uint8_t* raw, uint32_t rawLength) {
    uint8_t answer[kAnswerBytes] = {};
    if (!ReadDiscInformation(ref, answer))
        return -1;
    const uint16_t dataLength = byteorder::LoadBE16(answer);
    // Sessions or tracks beyond 255 are not counted here.
    if (dataLength >= 11 && (answer[9] != 0 || answer[10] != 0))
        return -1;
    const uint8_t status = answer[2] & 0x03;
    Counts counts;
    if (status != 3 && !CountsOf(answer, status, &counts))
        return -1;
    // The length excludes its own two bytes, so 7 is the least that reaches byte 8.
    Put(discType, dataLength < 7 ? uint8_t{0xFF} : answer[8]);
    Put(firstTrack, answer[3]);
    if (status != 3) {
        Put(sessions, counts.sessions);
        Put(tracks, counts.tracks);
    }
    Put(blank, status == kEmpty);
    if (raw != nullptr)
        std::memcpy(raw, answer, std::min<uint32_t>(rawLength, kAnswerBytes));
    return 0;
}

bool hasSONYWriteContinueDrives(const deviceRef* list, uint16_t count) {
    if (list == nullptr)
        return false;
    // The two reference tests come first so that no command goes to an empty entry or an image
    // file; the search ends at the first match.
    return std::any_of(list, list + count, [](deviceRef ref) {
        return ref != kNoDeviceRef && ref != kImageFileDeviceRef &&
               MMC_isSONYWriteContinueDrive(ref);
    });
}
