// Finding a format-capacity descriptor, and what the search leaves of the drive's hold.

#include <gtest/gtest.h>

#include <array>

#include "Base/ByteOrder.h"
#include "Base/EngineErrors.h"
#include "EmulatedMmcFixture.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/MMC/MMCUtilities.h"

namespace {

using namespace platform::emulator;
using Descriptor = std::array<uint8_t, 8>;

class FormatCapacityTest : public mmctest::EmulatedMmcFixture {
  protected:
    // Held as this program holds a drive: the device queries then leave it to the caller.
    bool HeldByUs(deviceRef ref) {
        uint8_t toc[4];
        return Recorder()->HeldExclusively() &&
               DC_MacX_ReadTOC(ref, 0, 0, 0, toc, sizeof toc, nullptr) == -1;
    }
};

TEST_F(FormatCapacityTest, DescriptorsOfEachKindAreFound) {
    const struct {
        BlankKind medium;
        bool formatted;
        uint8_t type;
        uint8_t typeByte;  // byte 4 of the descriptor found
    } cases[] = {
        {BlankKind::DvdPlusRw, false, 0x26, 0x26 << 2},
        {BlankKind::DvdMinusRw, true, 0x13, 0x13 << 2},
        {BlankKind::DvdMinusRw, false, 0x15, 0x15 << 2},
        {BlankKind::DvdPlusRw, false, 0xFF, 0x01},  // current/maximum: unformatted medium
        {BlankKind::DvdRam, false, 0xFF, 0x02},
    };
    for (const auto& c : cases) {
        for (int viaInterface : {1, 0}) {
            SCOPED_TRACE(testing::Message() << int{c.type} << " via " << viaInterface);
            const deviceRef ref =
                AddDrive(DvdRecorderModel(), MakeBlankMedium(c.medium, c.formatted));
            Descriptor d;
            d.fill(0xEE);
            EXPECT_EQ(MMC_Util_SearchFormatCapacity(ref, c.type, d.data(), viaInterface),
                      engine_error::kNone);
            EXPECT_GT(byteorder::LoadBE32(d.data()), 0u);
            EXPECT_EQ(d[4], c.typeByte);
            registry->Unplug(id);
            RunLoop();
        }
    }
}

TEST_F(FormatCapacityTest, MissingMediumTypeOrBufferAnswersMinusTwo) {
    const deviceRef empty = AddDrive(DvdRecorderModel());
    Descriptor d;
    d.fill(0xEE);
    EXPECT_EQ(MMC_Util_SearchFormatCapacity(empty, 0x26, d.data(), 1), -2);
    EXPECT_EQ(d, Descriptor{});
    EXPECT_EQ(MMC_Util_SearchFormatCapacity(empty, 0x26, nullptr, 1), -2);

    registry->Insert(id, MakeBlankMedium(BlankKind::DvdPlusRw));
    d.fill(0xEE);
    EXPECT_EQ(MMC_Util_SearchFormatCapacity(empty, 0x13, d.data(), 1), -2);
    EXPECT_EQ(d, Descriptor{});
}

TEST_F(FormatCapacityTest, FailingReadEndsTheSearchWithItsCode) {
    const deviceRef ref = AddDrive(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusRw));
    Recorder()->InjectCheckCondition(sense::kInvalidFieldInCdb, 2, 0x23);
    Descriptor d;
    EXPECT_EQ(MMC_Util_SearchFormatCapacity(ref, 0x26, d.data(), 1),
              engine_error::kCommandFailedWithSense);
}

TEST_F(FormatCapacityTest, OldAppKitSendsTheCommandItself) {
    const deviceRef ref =
        AddDrive(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusRw), 663.9);
    Descriptor d;
    EXPECT_EQ(MMC_Util_SearchFormatCapacity(ref, 0x26, d.data(), 1), engine_error::kNone);
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{0x00, 0x23, 0x00, 0x23}));
    EXPECT_EQ(Log()[1].cdb.size(), 12u);
    EXPECT_EQ(Log()[3].transferLength, Log()[1].transferLength + 8);
}

TEST_F(FormatCapacityTest, SearchLeavesTheDrivesHoldAsItWas) {
    const deviceRef ref = AddDrive(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusRw));
    Descriptor d;
    for (int viaInterface : {1, 0}) {
        SCOPED_TRACE(viaInterface);
        ASSERT_EQ(DC_LockDevice(ref, 1), 0);  // a writer's hold
        EXPECT_EQ(MMC_Util_SearchFormatCapacity(ref, 0x26, d.data(), viaInterface), 0);
        EXPECT_TRUE(HeldByUs(ref));
        ASSERT_EQ(DC_LockDevice(ref, 0), 0);

        EXPECT_EQ(MMC_Util_SearchFormatCapacity(ref, 0x26, d.data(), viaInterface), 0);
        EXPECT_FALSE(Recorder()->HeldExclusively());
    }
}

}  // namespace
