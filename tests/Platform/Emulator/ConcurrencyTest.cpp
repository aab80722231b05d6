// Commands from several threads while the test plugs, unplugs, inserts and ejects: every
// command gets a whole answer or a clean failure, and events reach the watcher.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "EmulatorTestSupport.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"

namespace platform::emulator {
namespace {

using drive::ResultKind;
using emulatortest::Send;

TEST(EmulatorThreads, CommandsRaceWithMediaChangesAndUnplug) {
    EmulatorRegistry registry;
    std::atomic<int> events{0};
    registry.Watch([&events](const drive::DriveEvent&) { events.fetch_add(1); });
    std::vector<drive::DriveIdentity> drives{registry.Plug(DvdRecorderModel()),
                                             registry.Plug(CdRecorderModel())};
    std::atomic<bool> stop{false};
    std::atomic<int> malformed{0};
    // Channels are opened before the unplug can happen, however late a worker starts.
    std::vector<std::unique_ptr<drive::ScsiTransport>> channels;
    for (size_t i = 0; i < 4; ++i) {
        channels.push_back(registry.Open(drives[i % 2]));
        ASSERT_TRUE(channels.back());
    }
    std::vector<std::thread> workers;
    for (auto& channel : channels) {
        workers.emplace_back([&, ch = channel.get()] {
            while (!stop.load()) {
                auto inquiry = Send(*ch, {0x12, 0, 0, 0, 36, 0}, 36);
                if (inquiry.Good() && inquiry.data.size() != 36)
                    malformed.fetch_add(1);
                auto read = Send(*ch, {0x28, 0, 0, 0, 0, 0, 0, 0, 4, 0}, 4 * 2048);
                if (read.Good() && read.data.size() != 4 * 2048)
                    malformed.fetch_add(1);
                if (ch->TakeExclusive() == drive::HoldResult::Taken)
                    ch->ReleaseExclusive();
            }
        });
    }
    for (int round = 0; round < 200; ++round) {
        registry.Insert(drives[round % 2].id, MakeBlankMedium(BlankKind::DvdRam));
        registry.Eject(drives[(round + 1) % 2].id);
    }
    registry.Unplug(drives[0].id);
    for (int round = 0; round < 50; ++round)
        registry.Insert(drives[1].id, MakeBlankMedium(BlankKind::CdR));
    stop.store(true);
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(malformed.load(), 0);
    EXPECT_EQ(events.load(), 2 + 200 + 199 + 1 + 50);  // the first eject finds no medium
    auto gone = registry.Recorder(drives[0].id);
    EXPECT_FALSE(gone);
}

}  // namespace
}  // namespace platform::emulator
