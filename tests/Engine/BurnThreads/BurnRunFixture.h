#pragma once
// Whole burns run on real threads against emulated recorders and image files, on a fast clock,
// polled to their end as a window polls them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/BurnThreads/BurnStart.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "tests/Engine/Burn/JoiningThreadCreator.h"
#include "tests/Engine/Planning/PlanningFixture.h"
#include "tests/support/ScaledClock.h"
#include "tests/support/TempDir.h"

namespace plantest {

// One read of the whole file: a byte at a time, unoptimised, a disc image took a minute.
inline std::vector<char> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(std::filesystem::file_size(path));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

inline constexpr uint8_t kWrite10 = 0x2A;
inline constexpr uint8_t kSynchronizeCache = 0x35;
inline constexpr uint8_t kCloseTrackSession = 0x5B;

inline std::vector<platform::emulator::LoggedCommand> WithOpcode(
    const std::vector<platform::emulator::LoggedCommand>& log, uint8_t opcode) {
    std::vector<platform::emulator::LoggedCommand> found;
    std::copy_if(
        log.begin(), log.end(), std::back_inserter(found),
        [opcode](const platform::emulator::LoggedCommand& c) { return c.Opcode() == opcode; });
    return found;
}

// Recorders plugged for one burn, in the order of its destination list.
struct Recorders {
    std::vector<deviceRef> refs;
    std::vector<std::string> ids;
};

class BurnRunFixture : public PlanningFixture {
  protected:
    using Burn = plantest::Burn;

    void StartBurn(const Burn& burn) {
        BP_SetThreadCreatorCallback(burn.ref, testsupport::JoiningThreadCreator::Create);
        ASSERT_EQ(BP_Burn(burn.ref), engine_error::kNone);
    }
    // Polls as a window does; a burn that does not end in time fails the test and is
    // cancelled so its threads can be joined. `watch` runs at every poll.
    template <typename Watch>
    void WaitForEnd(const Burn& burn, Watch watch, std::chrono::seconds limit = kLimit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!BP_HasBurnEnded(burn.shared)) {
            watch();
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the burn did not end in time";
                Cancel(burn);
                threads.JoinAll();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    template <typename Watch>
    void BurnToEnd(const Burn& burn, Watch watch, std::chrono::seconds limit = kLimit) {
        StartBurn(burn);
        WaitForEnd(burn, watch, limit);
    }
    void BurnToEnd(const Burn& burn, std::chrono::seconds limit = kLimit) {
        BurnToEnd(
            burn, [] {}, limit);
    }
    // True once `condition` holds, false when it did not within `limit`.
    template <typename Condition>
    static bool Eventually(Condition condition, std::chrono::seconds limit = kLimit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The burn log, read back and closed.
    static std::string LogOf(const Burn& burn) {
        std::FILE* log = burn.shared->logFile;
        std::rewind(log);
        std::string text;
        char chunk[256];
        while (size_t n = std::fread(chunk, 1, sizeof chunk, log))
            text.append(chunk, n);
        std::fclose(log);
        burn.shared->logFile = nullptr;
        return text;
    }
    // Burns to the end and gives the highest drive buffer usage any writer reported meanwhile.
    uint16_t HighestDriveBufferUsage(const Burn& burn) {
        uint16_t highest = 0;
        BurnToEnd(burn, [&] {
            for (uint16_t i = 0; i < burn.shared->numWriters; ++i)
                highest = std::max(highest, burn.shared->writers[i].driveCacheUsage.load());
        });
        return highest;
    }
    // Starts the burn, cancels it while the last recorder added waits in a WRITE (set up with
    // PauseWritesAt) and joins its threads.
    void CancelAtPausedWrite(const Burn& burn) {
        StartBurn(burn);
        ASSERT_TRUE(Recorder()->WaitUntilPaused(kLimit));
        Cancel(burn);
        Recorder()->ResumeWrites();
        threads.JoinAll();
    }
    // Starts the burn; from the WRITE the last recorder added waits in (set up with
    // PauseWritesAt) on, every WRITE fails with `sense`. Cancels the burn once the writer sent
    // that WRITE `tries` times and joins its threads.
    void CancelWhileRetried(const Burn& burn, const platform::emulator::Sense& sense,
                            size_t tries) {
        StartBurn(burn);
        EXPECT_TRUE(Recorder()->WaitUntilPaused(kLimit));
        Recorder()->InjectCheckCondition(sense, UINT32_MAX, kWrite10);
        const size_t before = WithOpcode(Log(), kWrite10).size();
        Recorder()->ResumeWrites();
        EXPECT_TRUE(Eventually([&] {
            return WithOpcode(Log(), kWrite10).size() >= before + tries;
        })) << "the writer stopped retrying";
        Cancel(burn);
        threads.JoinAll();
    }
    static void Cancel(const Burn& burn) {
        for (uint16_t i = 0; i < burn.shared->numWriters; ++i)
            burn.shared->writers[i].bForceQuit = true;
        burn.shared->bAbort = true;
    }
    // The medium of recorder `recorderId` exported into a folder `name`.
    std::filesystem::path Export(const std::string& recorderId, const std::string& name) {
        const auto out = dir.Path() / name;
        std::filesystem::create_directories(out);
        std::string error;
        EXPECT_TRUE(platform::emulator::ExportMedium(
            *registry->Recorder(recorderId)->CurrentMedium(), out.string(), &error))
            << error;
        return out;
    }
    // A data burn of `layout` in `format` to the recorders `refs`.
    static void SetRecorders(const Burn& burn, FS_Tree* layout, const std::vector<deviceRef>& refs,
                             DataDiscFormat format = 512) {
        BP_SetDataTree(burn.ref, layout);
        BP_SetDataDiscFormat(burn.ref, format);
        ASSERT_EQ(BP_SetDstDriveList(burn.ref, testsupport::MallocList(refs),
                                     static_cast<uint16_t>(refs.size())),
                  engine_error::kNone);
    }
    // A data burn of the test's tree to the recorders `refs`.
    void SetRecorders(const Burn& burn, const std::vector<deviceRef>& refs) {
        SetRecorders(burn, tree.get(), refs);
    }
    // `count` CD recorders with blank CD-Rs.
    Recorders BlankCdRecorders(int count) {
        Recorders plugged;
        for (int i = 0; i < count; ++i) {
            plugged.refs.push_back(
                CdDrive(platform::emulator::MakeBlankMedium(platform::emulator::BlankKind::CdR)));
            plugged.ids.push_back(id);
        }
        return plugged;
    }
    // `count` recorders (a DVD recorder for DVD kinds) with blank media of `kind`, the i-th
    // writing at 1 / (i + 1) of its speed, each WRITE varying by up to a fifth.
    Recorders RecordersOfDifferentSpeeds(platform::emulator::BlankKind kind, int count) {
        Recorders plugged;
        for (int i = 0; i < count; ++i) {
            auto medium = platform::emulator::MakeBlankMedium(kind);
            const bool dvd = medium->IsDvd();
            plugged.refs.push_back(dvd ? DvdDrive(std::move(medium)) : CdDrive(std::move(medium)));
            Recorder()->SetWriteSpeedFault(1.0 / (i + 1), 20);
            plugged.ids.push_back(id);
        }
        return plugged;
    }
    // Plans the burn and puts `producer` of `blocks` blocks in place of its one data track.
    static void ReplaceTrack(const Burn& burn, std::unique_ptr<DPM_Base> producer,
                             uint32_t blocks) {
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), engine_error::kNone);
        myTrack& track = burn.Pack().sessions.at(0).tracks.at(0);
        track.length = blocks;
        burn.Pack().sessions[0].blocks = blocks;
        track.producer = std::move(producer);
    }

    // Cancels the burn if it still runs and joins its threads when it leaves scope, after
    // `release` let any waiting producer go: a failed assertion never deletes a handle
    // under running threads.
    template <typename Release>
    class EndOnExit {
      public:
        EndOnExit(BurnRunFixture& fixture, const Burn& burn, Release release)
            : fixture_(fixture), burn_(burn), release_(release) {}
        ~EndOnExit() {
            release_();
            if (!BP_HasBurnEnded(burn_.shared))
                Cancel(burn_);
            fixture_.threads.JoinAll();
        }
        EndOnExit(const EndOnExit&) = delete;
        EndOnExit& operator=(const EndOnExit&) = delete;

      private:
        BurnRunFixture& fixture_;
        const Burn& burn_;
        Release release_;
    };

    static constexpr std::chrono::seconds kLimit{60};

    testsupport::ScaledClock scaled{1000.0};
    engine::ScopedClock useScaled{scaled};
    testsupport::JoiningThreadCreator threads;
    testsupport::TempDir dir;
    engine::ScopedDiagSink quiet{nullptr};
};

}  // namespace plantest
