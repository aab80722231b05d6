#pragma once
// Whole burns run on real threads against emulated recorders and image files, on a fast clock,
// polled to their end as a window polls them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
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

inline std::vector<char> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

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
    // Starts the burn, cancels it while the last recorder added waits in a WRITE (set up with
    // PauseWritesAt) and joins its threads.
    void CancelAtPausedWrite(const Burn& burn) {
        StartBurn(burn);
        ASSERT_TRUE(Recorder()->WaitUntilPaused(std::chrono::seconds(30)));
        Cancel(burn);
        Recorder()->ResumeWrites();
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
    static void SetRecorders(const Burn& burn, FS_Tree* layout,
                             std::initializer_list<deviceRef> refs, DataDiscFormat format = 512) {
        BP_SetDataTree(burn.ref, layout);
        BP_SetDataDiscFormat(burn.ref, format);
        ASSERT_EQ(BP_SetDstDriveList(burn.ref, testsupport::MallocList(refs),
                                     static_cast<uint16_t>(refs.size())),
                  engine_error::kNone);
    }
    // A data burn of the test's tree to the recorders `refs`.
    void SetRecorders(const Burn& burn, std::initializer_list<deviceRef> refs) {
        SetRecorders(burn, tree.get(), refs);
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
