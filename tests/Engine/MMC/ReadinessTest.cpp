// Waiting for a ready drive and for complete disc information, on the injected clock.

#include <gtest/gtest.h>

#include "Base/EngineErrors.h"
#include "EmulatedMmcFixture.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"

namespace {

using namespace platform::emulator;

class ReadinessTest : public mmctest::EmulatedMmcFixture {};

TEST_F(ReadinessTest, ImageFileAndUnknownDrivesAreNeverReadyAndGetNoCommand) {
    AddDrive(DvdRecorderModel());
    // None of these refs stands for a drive that takes commands. A real recorder is plugged in as
    // well, so the empty log also shows that no command strayed to it.
    for (deviceRef ref : {kImageFileDeviceRef, kIsoWriterDeviceRef, kNoDeviceRef})
        EXPECT_FALSE(MMC_WaitTestUnitReady(ref, 20));
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(clock.Sleeps(), 0u);
}

TEST_F(ReadinessTest, PureReaderIsNeverReady) {
    source->Add(fakes::Identity("reader"), /*opens=*/false);
    StartLayer();
    EXPECT_FALSE(MMC_WaitTestUnitReady(RefOf("Recorder reader"), 20));
    EXPECT_EQ(clock.Sleeps(), 0u);
}

TEST_F(ReadinessTest, DriveWithoutDiscIsReadyAtOnce) {
    const deviceRef ref = AddDrive(DvdRecorderModel());
    EXPECT_TRUE(MMC_WaitTestUnitReady(ref, 20));
    // An empty drive counts as ready on the first poll, so no second round and no sleep follow.
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_EQ(clock.Sleeps(), 0u);
}

TEST_F(ReadinessTest, EjectingAnEmptyDriveDoesNotWait) {
    const deviceRef ref = AddDrive(DvdRecorderModel());
    EXPECT_EQ(MMC_Eject(ref, 0, nullptr), engine_error::kNone);
    // One TEST UNIT READY (0x00) settles whether to wait, then START STOP UNIT (0x1B) opens the
    // tray.
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{0x00, 0x1B}));
    EXPECT_EQ(clock.NowMs(), 0u);
}

// A drive spinning its disc up takes the eject at once (a person's eject is not held until
// the disc is ready, nor refused): the tray opens and the drive then tells it is open. A
// drive busy otherwise is still waited for.
TEST_F(ReadinessTest, EjectingADiscStillSpinningUpDoesNotWait) {
    const deviceRef ref = AddDrive(DvdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    // An hour of not ready on the manual clock: had the eject waited for the disc, the clock below
    // could not still read 0.
    Recorder()->InjectNotReadyFor(3600 * 1000);
    MMC_SenseData sense;
    EXPECT_EQ(MMC_Eject(ref, 0, &sense), engine_error::kNone);
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{0x00, 0x1B}));
    EXPECT_EQ(clock.NowMs(), 0u);
    EXPECT_TRUE(Recorder()->TrayOpen());
    // The injected hour has not run out, yet the sense is now 3A/02, medium not present with the
    // tray open, so the open tray takes precedence.
    EXPECT_NE(MMC_TestUnitReady(ref, &sense), engine_error::kNone);
    EXPECT_EQ(sense.code, 0x3A);
    EXPECT_EQ(sense.qualifier, 0x02);
}

TEST_F(ReadinessTest, EjectingADriveBusyOtherwiseWaitsAsBefore) {
    const deviceRef ref = AddDrive(DvdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    // Sense 02/04/07 means not ready, operation in progress, and it answers the next two TEST UNIT
    // READY commands. Two polls fail, each followed by a one-second sleep, the third passes and
    // the eject goes out: four commands, 2000 ms.
    Recorder()->InjectCheckCondition(Sense{0x02, 0x04, 0x07, {}, {}}, 2, 0x00);
    EXPECT_EQ(MMC_Eject(ref, 0, nullptr), engine_error::kNone);
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x1B}));
    EXPECT_EQ(clock.NowMs(), 2000u);
}

TEST_F(ReadinessTest, BecomingReadyDriveIsPolledOnceASecond) {
    const deviceRef ref = AddDrive(DvdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Recorder()->InjectNotReady(2);
    EXPECT_TRUE(MMC_WaitTestUnitReady(ref, 20));
    EXPECT_EQ(Log().size(), 3u);
    EXPECT_EQ(clock.NowMs(), 2000u);
}

TEST_F(ReadinessTest, DriveThatStaysBusyIsGivenUpAfterItsRounds) {
    const deviceRef ref = AddDrive(DvdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Recorder()->InjectNotReady(100);
    // The last failed poll is followed by a sleep too: five rounds are five commands and 5000 ms,
    // not 4000.
    EXPECT_FALSE(MMC_WaitTestUnitReady(ref, 5));
    EXPECT_EQ(Log().size(), 5u);
    EXPECT_EQ(clock.NowMs(), 5000u);
}

TEST_F(ReadinessTest, DiscInformationReadyAtOnce) {
    const deviceRef ref = AddDrive(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusR));
    EXPECT_EQ(MMC_Util_WaitDiscInfoReady(ref, 120, 1), engine_error::kNone);
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{0x51}));
    EXPECT_EQ(Log()[0].transferLength, 64u);
    EXPECT_EQ(clock.NowMs(), 0u);
}

TEST_F(ReadinessTest, NoTimeToWaitMeansNoTry) {
    const deviceRef ref = AddDrive(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusR));
    // With a limit of 0 not even one read is sent, so -1 comes back and not a code from the drive.
    EXPECT_EQ(MMC_Util_WaitDiscInfoReady(ref, 0, 1), -1);
    EXPECT_TRUE(Log().empty());
}

TEST_F(ReadinessTest, DiscInformationTimeOutAnswersTheLastCode) {
    struct Case {
        uint16_t maxSeconds, stepSeconds;
        size_t tries;
        uint64_t waitedMs;
    };
    const deviceRef ref = AddDrive(DvdRecorderModel());  // no disc: every read fails
    // A sleep follows each failed read, and reads go on while the time waited is below the limit.
    // 5/2 reads at 0, 2 and 4 s and ends at 6 s, past its limit; 2/0 reads twice in 2 s, so a step
    // of 0 waits one second.
    for (const Case c : {Case{5, 2, 3, 6000}, Case{3, 1, 3, 3000}, Case{2, 0, 2, 2000}}) {
        SCOPED_TRACE(testing::Message() << c.maxSeconds << "/" << c.stepSeconds);
        Recorder()->ClearCommandLog();
        const uint64_t start = clock.NowMs();
        EXPECT_EQ(MMC_Util_WaitDiscInfoReady(ref, c.maxSeconds, c.stepSeconds),
                  engine_error::kCommandFailedWithSense);
        EXPECT_EQ(Log().size(), c.tries);
        EXPECT_EQ(clock.NowMs() - start, c.waitedMs);
    }
}

class IncompleteDiscInfoTest : public fakes::DeviceLayerFixture {
  protected:
    engine::ManualClock clock;
    // Has to stay below clock: members are built in order of declaration, and this one is built
    // from it.
    engine::ScopedClock useClock{clock};
};

TEST_F(IncompleteDiscInfoTest, AnswerWithHighBytesSetIsWaitedOutAndItsCodeReturned) {
    auto drive = source->Add(fakes::Identity("a"));
    StartLayer();
    for (size_t highByte : {0u, 9u}) {
        drive->SetAnswer([highByte](const platform::drive::CommandRequest& request) {
            if (request.cdb[0] == 0x51)
                request.buffer[highByte] = 1;
            return fakes::Good(request.byteCount);
        });
        // The command itself succeeds each time, so kNone comes back although the limit ran out;
        // it does not prove the information complete. Four one-second steps for each of the two
        // bytes make the 8000 ms below.
        EXPECT_EQ(MMC_Util_WaitDiscInfoReady(RefOf("Recorder a"), 4, 1), engine_error::kNone);
    }
    EXPECT_EQ(clock.NowMs(), 8000u);
}

}  // namespace
