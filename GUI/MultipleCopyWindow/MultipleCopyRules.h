#pragma once
// The multiple copy over plain figures: the Burn button's checks in their order with their
// alert keys, and what an entry of the progress sheet shows for its writer's phase.

#include <cstdint>

namespace gui {

struct MultipleCopyFacts {
    int ticked = 0;               // recorders ticked
    bool tickedReady = true;      // every ticked recorder has DriveStatus 0
    bool sourceIsDrive = false;
    bool sourceReady = true;      // a source drive's DriveStatus is 0
    bool imagePathSet = false;    // the image reader has a file
    bool tickedHoldMedia = true;
    bool hasSource = false;       // a description of the source
    uint8_t srcDiscStatus = 0;
    bool mediaMatchSource = true;
    bool tickedBlank = true;
    bool tickedHoldSource = true;  // every ticked recorder has room for the used blocks
    bool tickedHoldDvd = false;    // some ticked recorder holds a DVD
    bool sourceCopiesWithDvd = true;  // one session whose first track is Mode 1 (GDT_CopiesWithDvd)
};

enum class MultipleCopyCheck {
    Passed = 0,
    NoDrivesSelected = 1,
    DrivesBusy = 2,
    SourceBusy = 3,
    ChooseSourceImage = 4,
    MediaNotFound = 5,
    SourceNotSelected = 6,
    MediaDifferent = 7,
    MediaNotBlank = 8,
    NotEnoughSpace = 9,
    DvdCopyRestriction = 10,  // the single copy window's rule for a DVD destination
};

struct AlertKeys {
    const char* title;
    const char* message;
};

// The first check that fails; an image source skips the media-type check but not the rule of
// what a DVD takes.
MultipleCopyCheck multipleCopyCheck(const MultipleCopyFacts& facts);
AlertKeys alertKeysOf(MultipleCopyCheck check);

// The job's wished cache in KB: the cache multiplier at the fastest speed settled, eight times
// that when a ticked recorder holds a DVD.
uint32_t multipleCopyCacheKB(uint32_t fastest, uint32_t cacheMultiplier, bool dvd);

// What an entry that is not cancelled shows for its writer's phase.
struct EntryOfPhase {
    int status;          // -1: the status stays as recorded
    const char* textKey;
    bool everyTick;      // set whatever the entry recorded
    bool disableCancel;
    bool markCancelled;  // the writer failed: the entry counts as cancelled
};
EntryOfPhase entryOfPhase(int phase);
// The cache bar: at most 100, and full from 90 on.
int cacheBarValue(uint32_t usage);
// An entry's share written, in whole percent; 0 while the total is unknown.
uint32_t entryPercent(uint32_t sectorsWritten, uint32_t totalBlocks);

}  // namespace gui
