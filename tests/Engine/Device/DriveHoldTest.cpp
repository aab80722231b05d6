// The engine's own helpers take the hold through these and never end a hold they did not take.

#include <gtest/gtest.h>

#include "Base/EngineErrors.h"
#include "DeviceLayerFixture.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DriveHold.h"

namespace {

using namespace fakes;
using engine::device::ScopedDriveHold;
using engine::device::TakeDriveHold;

class DriveHoldTest : public DeviceLayerFixture {
  protected:
    void SetUp() override {
        drive = source->Add(Identity("a"));
        StartLayer();
        ref = RefOf("Recorder a");
    }
    std::shared_ptr<FakeDrive> drive;
    deviceRef ref = 0;
};

TEST_F(DriveHoldTest, TakeSaysWhetherTheDriveWasHeldBefore) {
    bool wasHeld = true;
    EXPECT_EQ(TakeDriveHold(ref, &wasHeld), 0);
    EXPECT_FALSE(wasHeld);
    EXPECT_EQ(TakeDriveHold(ref, &wasHeld), 0);
    EXPECT_TRUE(wasHeld);
    EXPECT_EQ(drive->TakeCalls(), 1);
    EXPECT_EQ(TakeDriveHold(kImageFileDeviceRef, &wasHeld), engine_error::kNoSuchDrive);
    EXPECT_FALSE(wasHeld);
}

TEST_F(DriveHoldTest, ScopeGivesBackOnlyTheHoldItTook) {
    {
        ScopedDriveHold hold(ref);
        EXPECT_TRUE(drive->Held());
    }
    EXPECT_FALSE(drive->Held());

    ASSERT_EQ(DC_LockDevice(ref, 1), 0);  // a burn's hold
    { ScopedDriveHold hold(ref); }
    EXPECT_TRUE(drive->Held());
}

TEST_F(DriveHoldTest, FailedTakeGivesNothingBack) {
    drive->ScriptHolds({platform::drive::HoldResult::HeldByOther});
    { ScopedDriveHold hold(ref); }
    EXPECT_EQ(DC_LockDevice(ref, 1), 0);  // the drive was left unlocked: this take is real
    EXPECT_TRUE(drive->Held());
}

}  // namespace
