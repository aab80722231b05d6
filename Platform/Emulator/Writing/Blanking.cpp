/*
 * Resets a rewritable medium to blank by dropping its stored blocks and clearing the recording
 * state that described them. The check comes first, so a refused medium is unchanged.
 */
#include "Platform/Emulator/Writing/Blanking.h"

#include "Platform/Emulator/RecorderModel.h"
#include "Platform/Emulator/Writing/BlockStore.h"
#include "Platform/Emulator/Writing/RandomWriter.h"

namespace platform::emulator {

std::optional<Sense> BlankMedium(Medium& m) {
    const bool blankable = m.profile == profile::kCdRw ||
                           m.profile == profile::kDvdMinusRwSequential ||
                           m.profile == profile::kDvdMinusRwOverwrite;
    if (!m.erasable || !blankable)
        return sense::kCannotFormat;
    DropStoredBlocks(m);
    m.writtenEnd = 0;
    m.tracks.clear();
    m.sessions.clear();
    m.cdText.clear();
    m.mcn.clear();
    m.status = DiscStatus::Blank;
    m.lastSession = SessionState::Empty;
    m.discType = 0;
    // A DVD that was in restricted overwrite mode changes its profile here, while a CD-RW keeps
    // its own.
    if (m.IsDvd()) {
        m.profile = profile::kDvdMinusRwSequential;
        m.capacityType = CapacityType::Unformatted;
    }
    return std::nullopt;
}

}  // namespace platform::emulator
