// Commands from several threads while the test plugs, unplugs, inserts and ejects: every
// command gets a whole answer or a clean failure, and events reach the watcher.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "EmulatorTestSupport.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "tests/support/ScaledClock.h"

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

namespace platform::emulator {
namespace {

using emulatortest::Close;
using emulatortest::SelectWritePage;
using emulatortest::Write;
using emulatortest::WritePage;

constexpr uint32_t kBlocks = 2048;  // 4 MiB a disc: each buffer fills and the hosts wait
constexpr uint32_t kChunk = 16;
constexpr uint32_t kPauseAt = 256;

std::vector<uint8_t> Chunk(uint32_t lba, uint8_t disc) {
    std::vector<uint8_t> v(kChunk * 2048);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<uint8_t>(disc * 97 + lba + i / 2048 + i);
    return v;
}

// Two recorders written from two threads at once on the scaled clock; one of them waits at a
// pause point while the other goes on, then both finish and read back what they were sent.
TEST(EmulatorThreads, TwoRecordersWriteAtOnce) {
    testsupport::ScaledClock clock(200.0);
    engine::ScopedClock scoped(clock);
    std::vector<emulatortest::TestDrive> drives;
    drives.emplace_back(CdRecorderModel());
    drives.emplace_back(DvdRecorderModel());
    for (auto& d : drives) {
        d.Load(MakeBlankMedium(BlankKind::CdR));
        ASSERT_TRUE(SelectWritePage(*d.channel, WritePage{}).Good());
    }
    drives[1].recorder->PauseWritesAt(kPauseAt);
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (uint8_t disc = 0; disc < 2; ++disc) {
        writers.emplace_back([&, disc] {
            auto& ch = *drives[disc].channel;
            for (uint32_t lba = 0; lba < kBlocks; lba += kChunk)
                if (!Write(ch, lba, Chunk(lba, disc)).Good())
                    failures.fetch_add(1);
            if (!Close(ch, 2).Good())
                failures.fetch_add(1);
        });
    }
    EXPECT_TRUE(drives[1].recorder->WaitUntilPaused(std::chrono::seconds(60)));
    writers[0].join();  // the other recorder is not held up
    EXPECT_EQ(drives[0].recorder->CurrentMedium()->status, DiscStatus::Appendable);
    drives[1].recorder->ResumeWrites();
    writers[1].join();
    EXPECT_EQ(failures.load(), 0);
    for (uint8_t disc = 0; disc < 2; ++disc) {
        auto& ch = *drives[disc].channel;
        for (uint32_t lba = 0; lba < kBlocks; lba += kChunk) {
            auto a = Send(
                ch,
                {0x28, 0, 0, 0, emulatortest::B(lba, 8), emulatortest::B(lba, 0), 0, 0, kChunk, 0},
                kChunk * 2048);
            ASSERT_EQ(a.data, Chunk(lba, disc)) << int{disc} << " " << lba;
        }
    }
}

}  // namespace
}  // namespace platform::emulator
