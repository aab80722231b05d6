#pragma once
// Whole burns on burn threads that the test joins, to emulated recorders, polled as a window
// polls, on a clock that runs the drives' time fast.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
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

namespace burntest {

inline std::vector<char> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class BurnRunFixture : public plantest::PlanningFixture {
  protected:
    using Burn = plantest::Burn;

    // Starts the burn and polls as a window does; a burn that does not end in time fails
    // the test and is cancelled so its threads can be joined.
    void BurnToEnd(const Burn& burn, std::chrono::seconds limit = std::chrono::seconds(60)) {
        BP_SetThreadCreatorCallback(burn.ref, testsupport::JoiningThreadCreator::Create);
        ASSERT_EQ(BP_Burn(burn.ref), engine_error::kNone);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!BP_HasBurnEnded(burn.shared)) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the burn did not end in time";
                Cancel(burn);
                threads.JoinAll();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Starts the burn, cancels it while the last recorder added waits in a WRITE (set up with
    // PauseWritesAt) and joins its threads.
    void CancelAtPausedWrite(const Burn& burn) {
        BP_SetThreadCreatorCallback(burn.ref, testsupport::JoiningThreadCreator::Create);
        ASSERT_EQ(BP_Burn(burn.ref), engine_error::kNone);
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

    testsupport::ScaledClock scaled{1000.0};
    engine::ScopedClock useScaled{scaled};
    testsupport::JoiningThreadCreator threads;
    testsupport::TempDir dir;
    engine::ScopedDiagSink quiet{nullptr};
};

}  // namespace burntest
