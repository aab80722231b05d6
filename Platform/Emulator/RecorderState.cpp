#include "Platform/Emulator/RecorderState.h"

#include <algorithm>

namespace platform::emulator {

const Medium* RecorderState::ReadyMedium() const {
    if (trayOpen || !medium || !model.Supports(medium->profile))
        return nullptr;
    return medium.get();
}

uint16_t RecorderState::CurrentProfile() const {
    const Medium* m = ReadyMedium();
    return m ? m->profile : profile::kNone;
}

std::optional<Sense> RecorderState::MediumSense() const {
    if (trayOpen)
        return sense::kNoMediumTrayOpen;
    if (!medium)
        return sense::kNoMediumTrayClosed;
    if (!model.Supports(medium->profile))
        return sense::kIncompatibleMedium;
    return std::nullopt;
}

std::optional<Sense> RecorderState::LongOperationSense(uint64_t nowMs) {
    if (!longOperation)
        return std::nullopt;
    const auto& op = *longOperation;
    const uint64_t elapsed = nowMs - std::min(nowMs, op.startMs);
    if (elapsed >= op.durationMs) {
        longOperation.reset();
        return std::nullopt;
    }
    Sense s{sense::kNotReady, 0x04, static_cast<uint8_t>(op.kind), {}, {}};
    s.progress = static_cast<uint16_t>(elapsed * 65536 / op.durationMs);
    return s;
}

bool RecorderState::IsUnreadable(uint32_t lba) const {
    return std::any_of(unreadable.begin(), unreadable.end(),
                       [lba](const BlockRange& r) { return r.Contains(lba); });
}

}  // namespace platform::emulator
