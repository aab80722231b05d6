// Every MMC command function against the command log of an emulated recorder: the exact
// block, its length on SCSI-attached drives, the data area, the time-out and what goes first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/EngineErrors.h"
#include "EmulatedMmcFixture.h"
#include "Engine/MMC/MMCCommands.h"
#include "tests/Engine/MMC/CommandBlockTable.h"

namespace {

using mmctest::BlockCase;

class CommandBlocksTest : public mmctest::EmulatedMmcFixture,
                          public ::testing::WithParamInterface<std::tuple<BlockCase, const char*>> {
};

TEST_P(CommandBlocksTest, LogShowsTheBlockItsDataAndTimeOut) {
    const auto& [c, interconnect] = GetParam();
    platform::emulator::RecorderModel model = platform::emulator::DvdRecorderModel();
    model.interconnect = interconnect;
    const deviceRef ref = AddDrive(model);  // no medium: nothing the commands do changes it
    std::vector<uint8_t> buffer(65536, 0x5A);
    MMC_SenseData sense;
    c.call(ref, buffer.data(), &sense);
    mmctest::ExpectSent(c, std::string(interconnect) == "SCSI", Log());
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, CommandBlocksTest,
                         ::testing::Combine(::testing::ValuesIn(mmctest::BlockCases()),
                                            ::testing::Values("ATAPI", "SCSI")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param);
                         });

class CommandsTest : public mmctest::EmulatedMmcFixture {};

TEST_F(CommandsTest, FailingTestUnitReadyDoesNotStopTheCommand) {
    const deviceRef ref =
        AddDrive(platform::emulator::DvdRecorderModel(),
                 platform::emulator::MakeBlankMedium(platform::emulator::BlankKind::CdR));
    Recorder()->InjectCheckCondition(platform::emulator::sense::kInvalidFieldInCdb, 1, 0x00);
    uint8_t configuration[64];
    MMC_SenseData sense{9, 9, 9};
    EXPECT_EQ(MMC_GetConfiguration(ref, 0, 0, configuration, sizeof configuration, &sense),
              engine_error::kNone);
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{0x00, 0x46}));
    EXPECT_EQ(sense, MMC_SenseData{});  // the command's own outcome, not the TUR's
}

TEST_F(CommandsTest, CheckConditionOfTheCommandComesBackWithItsSense) {
    const deviceRef ref = AddDrive(platform::emulator::DvdRecorderModel());
    MMC_SenseData sense;
    uint8_t info[34];
    EXPECT_EQ(MMC_GetDiscInfo(ref, info, sizeof info, &sense),
              engine_error::kCommandFailedWithSense);
    EXPECT_EQ(sense.key, 0x02);
    EXPECT_EQ(sense.code, 0x3A);
    EXPECT_EQ(MMC_GetDiscInfo(ref, info, sizeof info, nullptr),
              engine_error::kCommandFailedWithSense);
}

TEST_F(CommandsTest, DrivesNotInTheTableGetNoCommand) {
    AddDrive(platform::emulator::DvdRecorderModel());
    for (deviceRef ref : {kNoDeviceRef, kImageFileDeviceRef, kIsoWriterDeviceRef}) {
        EXPECT_EQ(MMC_TestUnitReady(ref, nullptr), engine_error::kNoSuchDrive);
        EXPECT_EQ(MMC_GetConfiguration(ref, 0, 0, nullptr, 0, nullptr), engine_error::kNoSuchDrive);
    }
    EXPECT_TRUE(Log().empty());
}

TEST_F(CommandsTest, SendOpcSendsNothing) {
    const deviceRef ref = AddDrive(platform::emulator::DvdRecorderModel());
    EXPECT_EQ(MMC_SendOPC(ref, nullptr), engine_error::kNone);
    EXPECT_TRUE(Log().empty());
}

}  // namespace
