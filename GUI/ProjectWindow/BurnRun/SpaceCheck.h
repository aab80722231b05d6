#pragma once
// The space and file-system limit checks before a burn: one function over numbers, used by
// every size pass.

#include <cstdint>

namespace gui {

inline constexpr uint64_t kImageMarginBytes = 10'485'760;
inline constexpr uint64_t kHfsLimitBytes = 716'800'000;
inline constexpr uint64_t kVideoImageMarginBytes = 20'971'520;
inline constexpr uint64_t kVideoImageLimitBytes = 734'003'200;
// The largest fork an ISO 9660 directory record can hold (its 32-bit length field).
inline constexpr uint64_t kIso9660MaxForkBytes = 0xFFFF'FFFFull;

enum class SizePassKind { Data, Audio, Video };

struct SpaceFigures {
    SizePassKind pass = SizePassKind::Data;
    uint32_t formatType = 0;  // DataDiscFormat of a data pass
    // An image file: its bytes (the video pass: the summed MPEG bytes) and the free bytes of
    // its volume.
    bool imageDestination = false;
    uint64_t imageBytes = 0;
    uint64_t freeBytes = 0;
    // A recorder: the blocks the job needs and the disc, when one was read.
    uint32_t blocksNeeded = 0;
    bool hasDisc = false;
    uint32_t freeBlocks = 0;
    bool discIsDvd = false;
    bool onlyACd = false;  // audio or a Video CD: no DVD takes the layout
    // The overburn switch of the user, the drive's support, and the allowance in blocks.
    bool overburnSwitch = false;
    bool driveOverburns = false;
    int64_t overburnBlocks = 0;  // negative counts as 0
    // The largest data or resource fork of the tree (data pass).
    uint64_t biggestForkBytes = 0;
};

enum class SpaceVerdict {
    Fits,
    FitsByOverburning,  // ask the user first
    NotEnoughSpace,
    ImageTooBig,
    HfsLimit,
    Iso9660Limit,
};

// Whether an ISO 9660 or Joliet format (any of the bits 0xF00) must refuse the fork.
bool exceedsIso9660ForkLimit(uint32_t formatType, uint64_t biggestForkBytes);

// The verdict: the ISO 9660 fork limit first (the generator would refuse the job anyway),
// then the space, then the HFS limit.
SpaceVerdict checkSpace(const SpaceFigures& job);

// The bytes an image file's volume must have more than free: the image and its margin.
uint64_t imageRoomNeeded(const SpaceFigures& figures);

// The blocks the job may write past the disc's free room: the allowance where overburning
// applies (switch on, a drive that overburns, a disc of the pass's kind), else 0.
uint32_t overburnAllowance(const SpaceFigures& job);

// The allowance of minutes, seconds and frames in blocks; below 0 counts as 0.
uint32_t overburnAllowanceBlocks(int64_t minutes, int64_t seconds, int64_t frames);

}  // namespace gui
