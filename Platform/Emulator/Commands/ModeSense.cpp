// MODE SENSE(10): current, changeable and default values of the drive's mode pages. Nothing
// is saved.

#include <algorithm>

#include "Platform/Emulator/Commands/Command.h"
#include "Platform/Emulator/Commands/ModePages.h"

namespace platform::emulator {

namespace {

// Zeroes every page's body: the mask of bits the host may change.
void MaskUnchangeable(std::vector<uint8_t>& pages) {
    for (size_t at = 0; at + 1 < pages.size(); at += pages[at + 1] + 2u) {
        const auto body = pages.begin() + static_cast<long>(at) + 2;
        const bool writeParameters = pages[at] == modepage::kWriteParameters;
        std::fill(body, body + pages[at + 1], writeParameters ? 0xFF : 0x00);
        if (pages[at] == modepage::kVendorLink)
            pages[at + 3] = 0x01;  // the link switch
    }
}

}  // namespace

Reply ModeSense10(CommandContext& ctx) {
    const uint8_t pageControl = ctx.cdb.At(2) >> 6;
    const uint8_t code = ctx.cdb.At(2) & 0x3F;
    if (pageControl == 3)
        return Reply::Check(sense::kSavingNotSupported);
    if (ctx.cdb.At(3) != 0)
        return Reply::Check(sense::kInvalidFieldInCdb);  // subpages
    std::vector<uint8_t> pages;
    if (pageControl == 2) {
        // Default values: what the drive has before any MODE SELECT or speed choice.
        RecorderState defaults = ctx.state;
        defaults.writeParameters = WriteParameters(defaults.model.bufferUnderrunFree);
        defaults.linkSwitch = false;
        defaults.writeSpeedKBps = 0;
        pages = CurrentModePages(defaults, code);
    } else {
        pages = CurrentModePages(ctx.state, code);
    }
    if (pages.empty())
        return Reply::Check(sense::kInvalidFieldInCdb);
    if (pageControl == 1)
        MaskUnchangeable(pages);
    std::vector<uint8_t> v(8, 0);
    v.insert(v.end(), pages.begin(), pages.end());
    PutBE16(v, 0, static_cast<uint16_t>(v.size() - 2));
    return Reply::Answer(std::move(v), ctx.cdb.Be16(7));
}

}  // namespace platform::emulator
