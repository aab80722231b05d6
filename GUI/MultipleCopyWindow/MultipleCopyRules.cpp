/*
 * Holds the decisions of a multiple copy as plain functions, apart from widgets and engine: each
 * result depends on the arguments alone, and no state is kept. Before the copy, multipleCopyCheck
 * turns the gathered facts into one verdict and alertKeysOf gives the texts for it, while
 * multipleCopyCacheKB sizes the cache. During the copy, the progress timer uses the remaining
 * functions to turn a writer's phase and counts into what its entry and the cache bar show.
 */
#include "GUI/MultipleCopyWindow/MultipleCopyRules.h"

#include <algorithm>

#include "GUI/Strings/GuiStrings.h"

namespace gui {

// Returns the first check that fails, so the order decides which message the user sees. Ticked
// discs that are neither blank nor of the source's kind give MediaDifferent, since that test comes
// before the one for blank media. A new check belongs after those whose facts it relies on.
MultipleCopyCheck multipleCopyCheck(const MultipleCopyFacts& f) {
    if (f.ticked == 0)
        return MultipleCopyCheck::NoDrivesSelected;
    if (!f.tickedReady)
        return MultipleCopyCheck::DrivesBusy;
    if (f.sourceIsDrive && !f.sourceReady)
        return MultipleCopyCheck::SourceBusy;
    if (!f.sourceIsDrive && !f.imagePathSet)
        return MultipleCopyCheck::ChooseSourceImage;
    if (!f.tickedHoldMedia)
        return MultipleCopyCheck::MediaNotFound;
    if (!f.hasSource || f.srcDiscStatus == 0)
        return MultipleCopyCheck::SourceNotSelected;
    // An image file has no disc to compare with, so this test is for drives alone.
    if (f.sourceIsDrive && !f.mediaMatchSource)
        return MultipleCopyCheck::MediaDifferent;
    if (!f.tickedBlank)
        return MultipleCopyCheck::MediaNotBlank;
    if (!f.tickedHoldSource)
        return MultipleCopyCheck::NotEnoughSpace;
    if (f.tickedHoldDvd && !f.sourceCopiesWithDvd)
        return MultipleCopyCheck::DvdCopyRestriction;
    return MultipleCopyCheck::Passed;
}

// Title and message for a failed check. Passed has no alert and gives a pair of null keys, so
// callers should test for it first.
AlertKeys alertKeysOf(MultipleCopyCheck check) {
    switch (check) {
        case MultipleCopyCheck::Passed:
            break;
        case MultipleCopyCheck::NoDrivesSelected:
            return {GuiKey("No Drives Selected"), GuiKey("Select One Drive")};
        case MultipleCopyCheck::DrivesBusy:
            return {GuiKey("Drive(s) Busy"), GuiKey("Device(s) In Use")};
        case MultipleCopyCheck::SourceBusy:
            return {GuiKey("Drive Busy"), GuiKey("Source Device In Use")};
        case MultipleCopyCheck::ChooseSourceImage:
            return {GuiKey("Choose Source Image"), GuiKey("Select Image")};
        case MultipleCopyCheck::MediaNotFound:
            return {GuiKey("Media Not Found"), GuiKey("Insert Media In All Drives")};
        case MultipleCopyCheck::SourceNotSelected:
            return {GuiKey("Valid Source Not Selected"), GuiKey("Select Source Data")};
        case MultipleCopyCheck::MediaDifferent:
            return {GuiKey("Source/Destination(s) Different"),
                    GuiKey("Check Source Destination(s)")};
        case MultipleCopyCheck::MediaNotBlank:
            return {GuiKey("Media Not Blank"), GuiKey("Insert Media In All Drives")};
        case MultipleCopyCheck::NotEnoughSpace:
            return {GuiKey("Not Enough Space"), GuiKey("Not Enough Space In Destination(s)")};
        case MultipleCopyCheck::DvdCopyRestriction:
            return {GuiKey("DVDRW Copy Restriction Title"),
                    GuiKey("DVDRW Copy Only 1 Session Mode 1")};
    }
    return {nullptr, nullptr};
}

// In KB: a fastest value of 16 with a multiplier of 512 gives 8192, or 65536 for a DVD. The
// product is taken in 32 bits and has to fit there.
uint32_t multipleCopyCacheKB(uint32_t fastest, uint32_t cacheMultiplier, bool dvd) {
    constexpr uint32_t kDvdCacheFactor = 8;
    return fastest * cacheMultiplier * (dvd ? kDvdCacheFactor : 1);
}

// Maps a writer's phase to its entry's status and text and to what happens to the cancel button.
// Closing and finished phases turn cancelling off, and the error phase marks the entry cancelled.
// Other numbers, 6 included, get status -1 and have their text written on every tick.
EntryOfPhase entryOfPhase(int phase) {
    switch (phase) {
        case 1:
            return {1, GuiKey("Phase Preparing"), false, false, false};
        case 2:
            return {2, GuiKey("Phase Fill Up Cache"), false, false, false};
        case 3:
            return {3, GuiKey("Phase Writing Data"), false, false, false};
        case 4:
            return {4, GuiKey("Phase Closing Session"), false, true, false};
        case 5:
            return {5, GuiKey("Phase ErrorOut"), false, false, true};
        case 7:
            return {7, GuiKey("Phase Done"), false, true, false};
        default:
            return {-1, GuiKey("Phase Preparing"), true, false, false};
    }
}

// From 90 up the bar shows full: 89 stays 89, while 90 and 250 both give 100.
int cacheBarValue(uint32_t usage) {
    const uint32_t clamped = std::min<uint32_t>(usage, 100);
    return clamped >= 90 ? 100 : static_cast<int>(clamped);
}

// Whole percent, rounded down and never above 100: 199 of 200 blocks give 99. The product is taken
// in 64 bits, as 50000000 sectors times 100 would not fit in 32. A total of 0 gives 0 instead of a
// division by zero.
uint32_t entryPercent(uint32_t sectorsWritten, uint32_t totalBlocks) {
    if (totalBlocks == 0)
        return 0;
    return static_cast<uint32_t>(
        std::min<uint64_t>(100, uint64_t{sectorsWritten} * 100 / totalBlocks));
}

}  // namespace gui
