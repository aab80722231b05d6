/*
 * Polls the emulated drives from a background thread until destroyed. The answers are dropped:
 * sending a command is enough to run the recorder's command listener, where late discs go in.
 */
#include "Platform/Emulator/Registry/MediaPolling.h"

#include <algorithm>

#include "Base/Clock.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"

namespace platform::emulator {
namespace {

// How often the poller looks whether it is to stop (engine time).
constexpr uint32_t kStopLookMs = 100;

}  // namespace

// The thread starts inside the initializer list, so `thread_` must remain the last member: Run
// uses `registry_` and `stop_` immediately.
MediaPolling::MediaPolling(std::shared_ptr<EmulatorRegistry> registry, uint32_t intervalMs)
    : registry_(std::move(registry)), thread_([this, intervalMs] { Run(intervalMs); }) {}

MediaPolling::~MediaPolling() {
    stop_ = true;
    thread_.join();
}

void MediaPolling::AskOnce(EmulatorRegistry& registry) {
    // GET EVENT STATUS NOTIFICATION, polled, media class, an 8-byte answer.
    const uint8_t cdb[10] = {0x4A, 0x01, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0x00};
    for (const drive::DriveIdentity& drive : registry.Enumerate()) {
        // Null when the drive has no command channel or was unplugged since Enumerate.
        const std::unique_ptr<drive::ScsiTransport> channel = registry.Open(drive);
        if (channel == nullptr)
            continue;
        uint8_t answer[8] = {};
        channel->Execute({cdb, sizeof cdb, drive::Direction::FromDevice, answer, sizeof answer, 0});
    }
}

void MediaPolling::Run(uint32_t intervalMs) {
    while (!stop_) {
        AskOnce(*registry_);
        // Sleeping in slices keeps the destructor's join short: an interval of 250 sleeps 100, 100
        // and 50 ms.
        for (uint32_t waited = 0; waited < intervalMs && !stop_; waited += kStopLookMs)
            engine::CurrentClock().SleepMs(std::min(kStopLookMs, intervalMs - waited));
    }
}

}  // namespace platform::emulator
