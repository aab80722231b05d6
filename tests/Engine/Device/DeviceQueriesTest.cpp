/*
 * Checks the ready-made queries, which differ from raw commands in that they neither take the
 * drive nor unmount its disc. One table holds a call of each query and is run against a free
 * drive, a drive held by this program and a handle without a drive. Further tests compare the
 * command blocks sent, byte by byte, and the way failures and tray events are turned into results.
 * Commands are counted from the end of startup, so what the layer itself sends at init does not
 * disturb the counts.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Base/EngineErrors.h"
#include "DeviceLayerFixture.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DeviceQueries.h"

namespace {

using namespace fakes;

class DeviceQueriesTest : public DeviceLayerFixture {
  protected:
    // Called by each test in place of a SetUp, because the AppKit version has to be known when the
    // layer starts. The log size is taken last, after the startup commands.
    void Start(double version = 664.0) {
        drive = source->Add(Identity("a"));
        StartLayer(version);
        ref = RefOf("Recorder a");
        commandsAtStart = drive->Log().size();
    }
    size_t Sent() { return drive->Log().size() - commandsAtStart; }
    std::vector<uint8_t> LastCdb() { return drive->Log().back().cdb; }

    std::shared_ptr<FakeDrive> drive;
    deviceRef ref = 0;
    size_t commandsAtStart = 0;
    // The queries in the table ask for at most 64 bytes, which is the size of this buffer.
    uint8_t buffer[64] = {};
    uint8_t state = 0;
};

struct NamedQuery {
    const char* name;
    std::function<int16_t(deviceRef, uint8_t*)> run;
    // True when the query goes to the drive even while this program holds it; otherwise it answers
    // kQuerySendItYourself and sends nothing.
    bool sentWhileHeld;
};

const NamedQuery kQueries[] = {
    {"ReadTOC", [](deviceRef r, uint8_t* b) { return DC_MacX_ReadTOC(r, 1, 2, 0, b, 64, nullptr); },
     false},
    {"ReadDiscInfo",
     [](deviceRef r, uint8_t* b) { return DC_MacX_ReadDiscInfo(r, b, 34, nullptr); }, false},
    {"ReadTrackInfo",
     [](deviceRef r, uint8_t* b) { return DC_MacX_ReadTrackInfo(r, 1, 1, b, 36, nullptr); }, false},
    {"ModeSense10",
     [](deviceRef r, uint8_t* b) { return DC_MacX_ModeSense10(r, 0x2A, 0, 64, b, nullptr); },
     false},
    {"TestUnitReady", [](deviceRef r, uint8_t*) { return DC_MacX_TestUnitReady(r, nullptr); },
     false},
    {"GetTrayState", [](deviceRef r, uint8_t* b) { return DC_MacX_GetTrayState(r, b); }, false},
    {"GetTOCnBSDPath",
     [](deviceRef r, uint8_t*) {
         uint8_t* toc = nullptr;
         int length = 0;
         char path[32];
         uint32_t blocks = 0;
         return DC_MacX_GetTOCnBSDPath(r, &toc, &length, path, sizeof path, false, &blocks);
     },
     false},
    {"SetTrayState", [](deviceRef r, uint8_t*) { return DC_MacX_SetTrayState(r, 1); }, false},
    {"GetConfiguration",
     [](deviceRef r, uint8_t* b) { return DC_MacX_GetConfiguration(r, 0, 0, b, 64, nullptr); },
     true},
    {"ReadFormatCapabilities",
     [](deviceRef r, uint8_t* b) { return DC_MacX_ReadFormatCapabilities(r, b, 64, nullptr); },
     true},
    {"GetPerformance",
     [](deviceRef r, uint8_t* b) { return DC_MacX_GetPerformance(r, 0, 0, 20, 3, b, 64, nullptr); },
     true},
};

// Only the configuration, format capacities and performance queries go through, each with exactly
// one command. The other eight hand the work back to the caller, who owns the hold.
TEST_F(DeviceQueriesTest, WhileHeldByThisProgramOnlySomeQueriesAreSent) {
    Start();
    ASSERT_EQ(DC_LockDevice(ref, 1), 0);
    for (const NamedQuery& q : kQueries) {
        // Taken anew for each query, so that one query's commands are not charged to the next.
        const size_t before = Sent();
        const int16_t code = q.run(ref, buffer);
        EXPECT_EQ(code, q.sentWhileHeld ? 0 : kQuerySendItYourself) << q.name;
        EXPECT_EQ(Sent() - before, q.sentWhileHeld ? 1u : 0u) << q.name;
    }
}

// DC_ExecuteMMCCmd_Sync would take a hold and unmount the disc here; the queries do neither.
TEST_F(DeviceQueriesTest, QueriesLeaveTheDriveSharedAndMounted) {
    Start();
    for (const NamedQuery& q : kQueries)
        EXPECT_EQ(q.run(ref, buffer), 0) << q.name;
    EXPECT_EQ(drive->TakeCalls(), 0);
    EXPECT_TRUE(mounts->Calls().empty());
}

TEST_F(DeviceQueriesTest, QueriesOfNoDriveAnswerNoSuchDrive) {
    Start();
    for (const NamedQuery& q : kQueries)
        EXPECT_EQ(q.run(kIsoWriterDeviceRef, buffer), engine_error::kNoSuchDrive) << q.name;
}

TEST_F(DeviceQueriesTest, OldAppKitSendsFormatCapacitiesAndPerformanceBack) {
    // Just below 664.0, the version at which these two queries begin to be sent.
    Start(663.9);
    EXPECT_EQ(DC_MacX_ReadFormatCapabilities(ref, buffer, 12, nullptr), kQuerySendItYourself);
    EXPECT_EQ(DC_MacX_GetPerformance(ref, 0, 0, 20, 3, buffer, 64, nullptr), kQuerySendItYourself);
    EXPECT_EQ(Sent(), 0u);
    EXPECT_EQ(DC_MacX_GetPerformance(999, 0, 0, 20, 3, buffer, 64, nullptr),
              engine_error::kNoSuchDrive);  // looked up before the gate
}

// Arguments are checked before anything is sent, and a length of 0 counts as a missing buffer.
TEST_F(DeviceQueriesTest, MissingBuffersAreBadArguments) {
    Start();
    EXPECT_EQ(DC_MacX_GetTrayState(ref, nullptr), engine_error::kBadArgument);
    EXPECT_EQ(DC_MacX_ReadFormatCapabilities(ref, nullptr, 12, nullptr),
              engine_error::kBadArgument);
    EXPECT_EQ(DC_MacX_ReadFormatCapabilities(ref, buffer, 0, nullptr), engine_error::kBadArgument);
    EXPECT_EQ(DC_MacX_GetPerformance(ref, 0, 0, 20, 3, nullptr, 64, nullptr),
              engine_error::kBadArgument);
    EXPECT_EQ(Sent(), 0u);
}

// Numbers of several bytes go out with the high byte first: the length 0x1234 becomes 0x12, 0x34,
// and the track address 0x01020304 becomes 1, 2, 3, 4. ReadTOC's first argument lands in bit 1 of
// byte 1, so 1 becomes 0x02. For the tray, state 1 sends 0x02, which ejects, and state 0 sends
// 0x03, which loads. Each block has its command's own length of 6, 10 or 12 bytes, although raw
// commands to this same drive keep 12.
TEST_F(DeviceQueriesTest, CommandBlocksCarryTheArguments) {
    Start();
    struct Case {
        std::function<void()> run;
        std::vector<uint8_t> cdb;
    } cases[] = {
        {[&] { DC_MacX_ReadTOC(ref, 1, 2, 3, buffer, 0x1234, nullptr); },
         {0x43, 0x02, 0x02, 0, 0, 0, 3, 0x12, 0x34, 0}},
        {[&] { DC_MacX_ReadTrackInfo(ref, 1, 0x01020304, buffer, 36, nullptr); },
         {0x52, 0x01, 1, 2, 3, 4, 0, 0, 36, 0}},
        {[&] { DC_MacX_ModeSense10(ref, 0x2A, 0, 64, buffer, nullptr); },
         {0x5A, 0x00, 0x2A, 0, 0, 0, 0, 0, 64, 0}},
        {[&] { DC_MacX_GetConfiguration(ref, 1, 0x0107, buffer, 64, nullptr); },
         {0x46, 0x01, 0x01, 0x07, 0, 0, 0, 0, 64, 0}},
        {[&] { DC_MacX_GetPerformance(ref, 0, 0, 20, 3, buffer, 64, nullptr); },
         {0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 20, 3, 0}},
        {[&] { DC_MacX_SetTrayState(ref, 1); }, {0x1B, 0, 0, 0, 0x02, 0}},
        {[&] { DC_MacX_SetTrayState(ref, 0); }, {0x1B, 0, 0, 0, 0x03, 0}},
        {[&] { DC_MacX_TestUnitReady(ref, nullptr); }, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        c.run();
        EXPECT_EQ(LastCdb(), c.cdb) << std::hex << int{c.cdb[0]};
    }
}

TEST_F(DeviceQueriesTest, FailingStatusFillsTheSenseRecord) {
    Start();
    // Sense key 2 with code 0x3A is the usual answer of a drive without a medium.
    drive->SetAnswer([](const auto&) { return Check(0x02, 0x3A, 0x01); });
    MMC_SenseData sense;
    EXPECT_EQ(DC_MacX_ReadDiscInfo(ref, buffer, 34, &sense), engine_error::kCommandFailedWithSense);
    EXPECT_EQ(sense, (MMC_SenseData{0x02, 0x3A, 0x01}));
    EXPECT_EQ(DC_MacX_TestUnitReady(ref, nullptr), engine_error::kCommandFailedWithSense);
    // SetTrayState has no sense record to fill, so the same failure comes back as
    // kPlatformCommandFailed.
    EXPECT_EQ(DC_MacX_SetTrayState(ref, 1), engine_error::kPlatformCommandFailed);
}

// Only bit 0 of the media status, the open tray, is passed on. Status 0x02 means a disc is present
// with the tray closed, so it gives 0, as 0x00 does.
TEST_F(DeviceQueriesTest, TrayStateComesFromTheMediaEvent) {
    Start();
    for (uint8_t mediaStatus : {0x01, 0x02, 0x00}) {
        drive->SetAnswer([&](const platform::drive::CommandRequest& r) {
            // A media event as the drive sends it: a four-byte header, then the event code and, in
            // byte 5, the status.
            const uint8_t answer[8] = {0, 6, 0x04, 0x10, 0, mediaStatus, 0, 0};
            std::copy(answer, answer + 8, r.buffer);
            return Good(8);
        });
        EXPECT_EQ(DC_MacX_GetTrayState(ref, &state), 0);
        EXPECT_EQ(state, mediaStatus & 0x01);
    }
    // Byte 1 asks for an immediate answer, byte 4 selects the media class, and the length of 8
    // matches the answer above.
    EXPECT_EQ(LastCdb(), (std::vector<uint8_t>{0x4A, 0x01, 0, 0, 0x10, 0, 0, 0, 8, 0}));
}

}  // namespace
