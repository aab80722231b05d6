#include "Engine/MPEG/PackReader.h"

#include <algorithm>

#include "Engine/MPEG/Clocks.h"
#include "Engine/MPEG/StartCodes.h"

namespace mpeg {
namespace {

constexpr uint64_t kCodeBytes = 4;
constexpr uint64_t kStreamHeaderBytes = 6;  // start code and 16-bit length
constexpr uint64_t kPesFlagsOffset = 6;     // from the stream's start code: marker, then flags
constexpr uint64_t kPtsOffset = 9;          // from the stream's start code
constexpr uint8_t kPesMarkerMask = 0xC0;
constexpr uint8_t kPesMarker = 0x80;        // the MPEG-2 PES header's '10'
constexpr uint8_t kPtsPresent = 0x80;
constexpr uint64_t kPictureTypeOffset = 5;  // from the picture start code
constexpr uint64_t kLimitWithoutNextPack = 4096;
constexpr uint8_t kIntraCoded = 1;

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

// Whether the PES header of the stream at `at` carries a PTS. One that does not has stuffing or
// payload where the time would be: reading it there gave I pictures times of hours.
bool CarriesPts(ScanWindow& window, uint64_t at) {
    if (!window.Holds(at + kPesFlagsOffset, 2))
        return false;
    return (window.Byte(at + kPesFlagsOffset) & kPesMarkerMask) == kPesMarker &&
           (window.Byte(at + kPesFlagsOffset + 1) & kPtsPresent) != 0;
}

uint32_t TemporalReference(ScanWindow& window, uint64_t picture) {
    return (uint32_t{window.Byte(picture + kCodeBytes)} << 2) |
           (window.Byte(picture + kPictureTypeOffset) >> 6);
}

// Where the pictures of one stream stand in display order against its first, which owns the
// stream's PTS. Another picture only has its temporal reference, counted from its group's
// start; the group before ends one frame after its latest picture seen here.
class DisplayOrder {
  public:
    void Group() { crossedGroup_ = first_.has_value(); }

    // Frames from the first picture to this one.
    int64_t Picture(uint32_t reference) {
        if (!first_) {
            first_ = reference;
            latestBefore_ = reference;
        } else if (!crossedGroup_) {
            latestBefore_ = std::max(latestBefore_, reference);
        }
        const int64_t groupStart = crossedGroup_ ? int64_t{latestBefore_} + 1 : 0;
        return groupStart + reference - *first_;
    }

  private:
    std::optional<uint32_t> first_;
    uint32_t latestBefore_ = 0;
    bool crossedGroup_ = false;
};

// The first I picture whose start code lies inside the video stream at `at` of length L,
// when the stream carries its time. Small pictures share a stream: an I picture after the
// first is timed from the stream's PTS by the frames between them.
void NoteIPicture(ScanWindow& window, uint64_t at, uint64_t streamLength, PackInfo& pack) {
    if (!CarriesPts(window, at))
        return;
    const uint64_t last = at + kStreamHeaderBytes + streamLength - kCodeBytes;
    DisplayOrder order;
    for (uint64_t pos = at + kCodeBytes;;) {
        const auto code = FindForward(window, pos, kAnyCode, last);
        if (!code)
            return;
        pos = code->position + kCodeBytes;
        if (code->code == kGroupStart)
            order.Group();
        if (code->code != kPictureStart || !window.Holds(code->position + kPictureTypeOffset, 1))
            continue;
        const int64_t frames = order.Picture(TemporalReference(window, code->position));
        if (((window.Byte(code->position + kPictureTypeOffset) >> 3) & 0x7) != kIntraCoded)
            continue;
        if (const auto time = ReadPts(window, at + kPtsOffset)) {
            pack.iPicture = true;
            pack.iPictureTime = *time;
            pack.iPictureFrames = frames;
        }
        return;
    }
}

// Handles one stream or system header; the position after it, or nothing when the file
// ends inside its header.
std::optional<uint64_t> TakeStream(ScanWindow& window, StartCode code, bool wantIPicture,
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
    if (IsVideoStream(code.code) && wantIPicture && !scan.pack.iPicture)
        NoteIPicture(window, code.position, length, scan.pack);
    return code.position + length + kStreamHeaderBytes;
}

void SetFlags(PackScan& scan) {
    PackInfo& p = scan.pack;
    p.audio = scan.sawAudio;
    p.system = scan.sawSystem;
    p.unknown = !scan.sawSystem && !scan.sawAudio && !scan.sawVideo && !scan.sawEnd;
}

}  // namespace

std::optional<PackInfo> ReadPack(ScanWindow& window, uint64_t from, bool wantIPicture) {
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
            const auto after = TakeStream(window, *code, wantIPicture, scan);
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
