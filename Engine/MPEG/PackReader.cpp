#include "Engine/MPEG/PackReader.h"

#include <algorithm>

#include "Engine/MPEG/Clocks.h"
#include "Engine/MPEG/StartCodes.h"

namespace mpeg {
namespace {

constexpr uint64_t kCodeBytes = 4;
constexpr uint64_t kStreamHeaderBytes = 6;  // start code and 16-bit length
// From the stream's start code: the PES header's marker and flags, its data length, its PTS.
constexpr uint64_t kPesFlagsOffset = 6;
constexpr uint64_t kPesDataLengthOffset = 8;
constexpr uint64_t kPtsOffset = 9;
constexpr uint8_t kPesMarkerMask = 0xC0;
constexpr uint8_t kPesMarker = 0x80;  // the MPEG-2 PES header's '10'
constexpr uint8_t kPtsPresent = 0x80;
constexpr uint64_t kLimitWithoutNextPack = 4096;

struct PackScan {
    PackInfo pack;
    bool sawAudio = false;
    bool sawVideo = false;  // video or padding
    bool sawSystem = false;
    bool sawEnd = false;
    bool lengthSet = false;

    void EndAt(uint64_t end) {
        pack.length = end - pack.start;
        lengthSet = true;
    }
};

bool IsLengthedStream(uint8_t code) {
    return IsAudioStream(code) || IsVideoStream(code) || code == kSystemHeader ||
           code == kPaddingStream;
}

// The payload of the video stream at `at` of length L, when it has an MPEG-2 PES header. Only
// a header that says so carries a PTS: elsewhere stuffing or payload lies where the time would.
void NoteVideoPayload(ScanWindow& window, uint64_t at, uint64_t streamLength, PackInfo& pack) {
    if (!window.Holds(at + kPesFlagsOffset, kPtsOffset - kPesFlagsOffset) ||
        (window.Byte(at + kPesFlagsOffset) & kPesMarkerMask) != kPesMarker)
        return;
    const uint8_t dataLength = window.Byte(at + kPesDataLengthOffset);
    const uint64_t payload = at + kPtsOffset + dataLength;
    const uint64_t end = std::min(at + kStreamHeaderBytes + streamLength, window.Size());
    if (payload >= end)
        return;
    VideoPayload video{payload, static_cast<uint32_t>(end - payload), std::nullopt};
    if ((window.Byte(at + kPesFlagsOffset + 1) & kPtsPresent) != 0 && dataLength >= kClockBytes)
        video.pts = ReadPts(window, at + kPtsOffset);
    pack.video.push_back(video);
}

// Handles one stream or system header; the position after it, or nothing when the file
// ends inside its header.
std::optional<uint64_t> TakeStream(ScanWindow& window, StartCode code, bool wantVideo,
                                   PackScan& scan) {
    if (!window.Holds(code.position + kCodeBytes, 2))
        return std::nullopt;
    const uint64_t length = window.Be16(code.position + kCodeBytes);
    if (code.code == kSystemHeader)
        scan.sawSystem = true;
    else if (IsAudioStream(code.code))
        scan.sawAudio = true;
    else
        scan.sawVideo = true;
    if (IsVideoStream(code.code) && wantVideo)
        NoteVideoPayload(window, code.position, length, scan.pack);
    return code.position + length + kStreamHeaderBytes;
}

void SetFlags(PackScan& scan) {
    PackInfo& p = scan.pack;
    p.audio = scan.sawAudio;
    p.system = scan.sawSystem;
    p.unknown = !scan.sawSystem && !scan.sawAudio && !scan.sawVideo && !scan.sawEnd;
}

}  // namespace

std::optional<PackInfo> ReadPack(ScanWindow& window, uint64_t from, bool wantVideo) {
    const auto header = FindForward(window, from, kPackHeader);
    if (!header)
        return std::nullopt;
    PackScan scan;
    scan.pack.start = header->position;
    const auto next = FindForward(window, scan.pack.start + kCodeBytes, kPackHeader);
    const uint64_t limit = next ? next->position : scan.pack.start + kLimitWithoutNextPack;

    for (uint64_t pos = scan.pack.start + kCodeBytes; pos < limit;) {
        const auto code = FindForward(window, pos, kAnyCode, limit - 1);
        if (!code)
            break;
        if (code->code == kSequenceEnd || code->code == kProgramEnd) {
            scan.sawEnd = true;
            pos = code->position + kCodeBytes;
            scan.EndAt(pos);
        } else if (IsLengthedStream(code->code)) {
            const auto after = TakeStream(window, *code, wantVideo, scan);
            if (!after) {
                scan.EndAt(window.Size());
                break;
            }
            pos = *after;
            scan.EndAt(pos);
        } else {
            pos = code->position + kCodeBytes;
        }
    }
    if (!scan.lengthSet)
        scan.EndAt(limit);
    // A length read from the file never reaches past its end.
    scan.pack.length = std::min(scan.pack.length, window.Size() - scan.pack.start);
    SetFlags(scan);
    return scan.pack;
}

}  // namespace mpeg
