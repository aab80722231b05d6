#pragma once
// Whole burns run on real threads against emulated recorders, on a fast clock, polled to their
// end as a window polls them.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/BurnThreads/BurnStart.h"
#include "tests/Engine/Burn/JoiningThreadCreator.h"
#include "tests/Engine/Planning/PlanningFixture.h"
#include "tests/support/ScaledClock.h"
#include "tests/support/TempDir.h"

namespace plantest {

class BurnRunFixture : public PlanningFixture {
  protected:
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
    static void Cancel(const Burn& burn) {
        for (uint16_t i = 0; i < burn.shared->numWriters; ++i)
            burn.shared->writers[i].bForceQuit = true;
        burn.shared->bAbort = true;
    }

    testsupport::ScaledClock scaled{1000.0};
    engine::ScopedClock useScaled{scaled};
    testsupport::JoiningThreadCreator threads;
    testsupport::TempDir dir;
    engine::ScopedDiagSink quiet{nullptr};
};

}  // namespace plantest
