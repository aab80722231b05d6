/*
 * Prints a burn plan and its changed names as plain lines on stdout. PrintPlan prepares the handle
 * first and then walks its sessions and their tracks; a failed preparation prints nothing.
 */
#include "tests/tools/imagetool/PlanPrinter.h"

#include <cinttypes>
#include <cstdio>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Planning/PrepareBurn.h"

int16_t PrintPlan(BPRef ref) {
    uint32_t blocks = 0, bytes[2] = {};
    if (int16_t rc = BP_PrepareBurn(ref, &blocks, bytes))
        return rc;
    // bytes[0] is the high half: 1 and 5 give 4294967301.
    std::printf("plan blocks %u bytes %" PRIu64 "\n", blocks, uint64_t{bytes[0]} << 32 | bytes[1]);
    for (const mySession& s : getValidBP_Pack(ref)->sessions) {
        std::printf("session %u format %u start %u blocks %u end %u\n", s.number, s.format,
                    s.startLBA, s.blocks, s.endLBA);
        for (const myTrack& t : s.tracks)
            std::printf("track %u mode %u block %u pregap %u start %u length %u data %u\n",
                        t.number, t.mode, t.blockSize, t.preGap, t.startLBA, t.length, t.isData);
    }
    return 0;
}

void PrintNameChanges(const BP_RuntimeSharedData& shared) {
    for (const BP_NameChange& change : shared.nameChanges.named)
        std::printf("name %s\t%s\t%s\n", change.fileSystem.c_str(), change.onDisc.c_str(),
                    change.path.c_str());
    // total is a counter of its own, not the number of lines printed above.
    std::printf("names %" PRIu64 "\n", shared.nameChanges.total);
}
