#include <cstring>

#include "Base/ByteOrder.h"
#include "Base/Clock.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/DriveDigests/DriveDigests.h"
#include "Engine/DriveDigests/OptionalOutput.h"
#include "Engine/MMC/MMCCommands.h"

using digest::Put;

namespace {

constexpr uint16_t kInterfaceBytes = 32;
constexpr uint16_t kCommandBytes = 64;
// The highest byte read is 27: any answer of at least 26 bytes after the length holds it.
constexpr uint16_t kShortestAnswer = 26;
constexpr uint8_t kByTrackNumber = 1;
constexpr uint8_t kIncompleteTrack = 0xFF;

bool ReadTrackInformation(deviceRef ref, uint8_t track, uint8_t (&answer)[kCommandBytes]) {
    if (DC_MacX_ReadTrackInfo(ref, kByTrackNumber, track, answer, kInterfaceBytes, nullptr) == 0)
        return true;
    std::memset(answer, 0, sizeof answer);
    return MMC_GetTrackInfo(ref, track, answer, kCommandBytes, nullptr) == 0;
}

bool IsWriteOnceDvd(uint16_t profile) {
    using namespace media_profile;
    return profile == kDvdMinusR || profile == kDvdMinusRDl || profile == kDvdPlusR ||
           profile == kDvdPlusRDl;
}

// The track to ask about, and whether its next writable address (rather than its start) is
// the answer.
struct Question {
    uint8_t track = kIncompleteTrack;
    bool nextWritable = false;
};

Question QuestionFor(deviceRef ref, uint16_t profile) {
    // A sequential DVD-RW is written at once: its first track is the one it takes.
    if (media_profile::IsOverwritable(profile) || profile == media_profile::kDvdMinusRwSequential)
        return {1, true};
    if (IsWriteOnceDvd(profile)) {
        uint16_t recorded = 1;
        getSimpleDiscInfo(ref, nullptr, nullptr, &recorded, nullptr, nullptr, nullptr, 0);
        return {static_cast<uint8_t>(recorded + 1), true};
    }
    return {};
}

}  // namespace

int16_t getSimpleTrackInfo(deviceRef ref, uint8_t track, uint32_t* start, uint32_t* nextWritable,
                           uint32_t* size, uint8_t* trackMode, uint8_t* dataMode) {
    uint8_t answer[kCommandBytes] = {};
    if (!ReadTrackInformation(ref, track, answer))
        return -1;
    if (byteorder::LoadBE16(answer) < kShortestAnswer || answer[4] != 0)
        return -1;
    Put(start, byteorder::LoadBE32(answer + 8));
    Put(nextWritable, byteorder::LoadBE32(answer + 12));
    Put(size, byteorder::LoadBE32(answer + 24));
    Put(trackMode, static_cast<uint8_t>(answer[5] & 0x0F));
    Put(dataMode, static_cast<uint8_t>(answer[6] & 0x0F));
    return 0;
}

int16_t getNWA(deviceRef ref, uint32_t* address, uint32_t* size, uint32_t seconds,
               uint16_t profile) {
    const Question question = QuestionFor(ref, profile);
    engine::Clock& clock = engine::CurrentClock();
    const uint64_t begin = clock.NowMs();
    for (;;) {
        // Read before the question, so the last one is asked after the time is up.
        const bool lastTry = clock.NowMs() - begin >= uint64_t{seconds} * 1000;
        uint32_t start = 0, writable = 0, blocks = 0;
        if (getSimpleTrackInfo(ref, question.track, &start, &writable, &blocks, nullptr, nullptr) ==
            0) {
            Put(address, question.nextWritable ? writable : start);
            Put(size, blocks);
            return 0;
        }
        if (lastTry)
            return -1;
        clock.SleepMs(1000);
    }
}
