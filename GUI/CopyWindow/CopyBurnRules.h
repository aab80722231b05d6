#pragma once
// The checks of the copy window's Burn button over plain figures, in the window's order: which
// refusal, question or kind of copy a source and a destination get.

#include <cstdint>
#include <vector>

namespace gui {

struct CopyBurnFacts {
    bool sourceIsDrive = false;
    bool sameDrive = false;  // the source drive is also the destination
    bool hasSource = false;  // a description of the source
    uint8_t srcMediaType = 0;
    uint8_t srcDiscStatus = 0;
    uint16_t srcSessions = 0;
    std::vector<uint16_t> srcTrackModes;  // each track's TrackMode, in order
    uint32_t srcUsedBlocks = 0;
    uint32_t fileImageType = 0;  // image source: its SourceImageKind, 0 none yet

    bool imageDestination = false;  // the CD image writer
    bool recorderDestination = false;
    bool hasDestination = false;  // a description of the destination recorder's disc
    uint8_t dstMediaType = 0;
    uint8_t dstDiscStatus = 0;
    uint32_t dstFreeBlocks = 0;

    bool sameImageFile = false;  // image source and image destination are one file
    uint64_t writerFreeBytes = 0;
    bool overburnAllowed = false;
    uint32_t overburnMargin = 0;
    bool copyToHDFirst = false;
};

enum class CopyBurnVerdict {
    SourceNotSelected,           // "Valid Source Not Selected" / "Select Source Data"
    DvdCopyRestriction,          // "DVDRW Copy Restriction Title" / "... Only 1 Session Mode 1"
    SingleDriveCopy,             // the read pass of a single-drive copy
    SourceDestinationDifferent,  // "Source/Destination Different" / "Check Source Destination"
    FileNameConflict,            // "File Name Conflict" / "Source and Destination Image Same"
    NotEnoughSpaceHardDrive,     // "Not Enough Space" / "Not Enough Space In Hard Drive"
    StartImageCopy,              // the burn job at once, no options sheet
    StopSilently,                // no destination disc: the base said so
    MediaClosed,                 // "Media Is Closed" / "Insert Writable Media", then eject
    MediaNotBlank,               // "Media Not Blank" / "Insert Blank Media", then eject
    NotEnoughSpaceDestination,   // "Not Enough Space" / "Not Enough Space In Destination"
    AskOverburn,                 // the overburn question, then the rules after the space
    CopyToHardDiskFirst,         // the read pass of a copy to the hard disk first
    ShowOptions,                 // the options sheet
};

// An own image destination's need: 2352 bytes a used block and 10 MiB to spare.
uint64_t imageDestinationBytes(uint32_t usedBlocks);
// A DVD of more than one session, or whose first track is not Mode 1, is not copied.
bool dvdCopyRestricted(const CopyBurnFacts& facts);
// The rules before the destination's space; AskOverburn when the space needs the question.
CopyBurnVerdict copyBurnVerdict(const CopyBurnFacts& facts);
// The rules after the space (and after an accepted overburn question).
CopyBurnVerdict copyVerdictAfterSpace(const CopyBurnFacts& facts);

// 2352-byte blocks of the copy's cache: `cacheMultiplier` KB per x at `speed`, held to 80 MiB.
uint32_t copyCacheBlocks(uint32_t cacheMultiplier, uint32_t speed);
// The speed test's decision: whether the whole unit (a session with SAO, else the longest
// track) fits in the cache that `cacheMultiplier` KB per x at `speed` gives.
bool sourceFitsInCache(uint32_t cacheMultiplier, uint32_t speed, uint32_t unitBlocks);

}  // namespace gui
