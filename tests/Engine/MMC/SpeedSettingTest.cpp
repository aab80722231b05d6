// Setting read and write speeds: SET CD SPEED for CD media, SET CD SPEED and SET STREAMING
// from the drive's write speed descriptors (or made-up speeds) for DVD media.

#include <gtest/gtest.h>

#include <vector>

#include "Base/ByteOrder.h"
#include "Base/EngineErrors.h"
#include "EmulatedMmcFixture.h"
#include "Engine/MMC/MMCUtilities.h"
#include "Engine/MMC/SpeedChoice.h"

namespace {

using namespace platform::emulator;

// One write speed descriptor of a GET PERFORMANCE answer.
void PutDescriptor(uint8_t* d, uint8_t flags, uint32_t end, uint32_t read, uint32_t write) {
    d[0] = flags;
    byteorder::StoreBE32(d + 4, end);
    byteorder::StoreBE32(d + 8, read);
    byteorder::StoreBE32(d + 12, write);
}

struct SpeedsSent {
    uint16_t readKBps, writeKBps;
};

class SpeedSettingTest : public mmctest::EmulatedMmcFixture {
  protected:
    // The speeds of the last SET CD SPEED in the log.
    SpeedsSent SetCdSpeed() const {
        const auto log = Log();
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            if (it->Opcode() == 0xBB)
                return {byteorder::LoadBE16(&it->cdb[2]), byteorder::LoadBE16(&it->cdb[4])};
        }
        ADD_FAILURE() << "no SET CD SPEED sent";
        return {};
    }
    RecorderModel WithoutDvdDescriptors() {
        RecorderModel model = DvdRecorderModel();
        model.dvdWriteSpeeds.clear();
        return model;
    }
};

TEST_F(SpeedSettingTest, CdMediaGetSetCdSpeedInUnitsOf177) {
    const struct {
        uint16_t readX, writeX;
        SpeedsSent sent;
    } cases[] = {
        {0xFFFF, 0xFFFF, {0xFFFF, 0xFFFF}}, {40, 16, {7080, 2832}}, {1, 0xFFFF, {177, 0xFFFF}}};
    const deviceRef ref = AddDrive(CdRecorderModel(), MakeBlankMedium(BlankKind::CdRw));
    for (const auto& c : cases) {
        Recorder()->ClearCommandLog();
        uint16_t chosen = 77;
        EXPECT_EQ(MMC_Util_SetReadWriteSpeed(ref, c.readX, c.writeX, &chosen), 0);
        EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{0x00, 0x46, 0xBB}));
        EXPECT_EQ(SetCdSpeed().readKBps, c.sent.readKBps);
        EXPECT_EQ(SetCdSpeed().writeKBps, c.sent.writeKBps);
        EXPECT_EQ(chosen, 77);  // not reported for CD media
    }
}

TEST_F(SpeedSettingTest, DvdSpeedsAreMadeUpWithoutDescriptors) {
    const struct {
        BlankKind medium;
        uint16_t readX, writeX;
        SpeedsSent sent;
        uint16_t chosen;
    } cases[] = {
        {BlankKind::DvdPlusRw, 0xFFFF, 2, {0xFFFF, 3324}, 2},
        {BlankKind::DvdPlusR, 0xFFFF, 2, {0xFFFF, 3324}, 2},
        {BlankKind::DvdMinusR, 0xFFFF, 4, {0xFFFF, 5540}, 4},
        {BlankKind::DvdMinusR, 2, 2, {2770, 2770}, 2},
        {BlankKind::DvdPlusRw, 0xFFFF, 0xFFFF, {0xFFFF, 0xFFFF}, 0xFFFF},  // highest: asked as such
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "write " << c.writeX);
        const deviceRef ref = AddDrive(WithoutDvdDescriptors(), MakeBlankMedium(c.medium));
        uint16_t chosen = 0;
        EXPECT_EQ(MMC_Util_SetReadWriteSpeed(ref, c.readX, c.writeX, &chosen), 0);
        EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{0x00, 0x46, 0x00, 0xAC, 0xBB, 0x00, 0xB6}));
        EXPECT_EQ(SetCdSpeed().readKBps, c.sent.readKBps);
        EXPECT_EQ(SetCdSpeed().writeKBps, c.sent.writeKBps);
        EXPECT_EQ(chosen, c.chosen);
        registry->Unplug(id);
        RunLoop();
    }
}

TEST_F(SpeedSettingTest, DvdSpeedsComeFromTheMatchingDescriptor) {
    // The emulated drive offers 16x, 8x, 4x and 2.4x (3324 kB/s) on DVD+R, reading at 16x.
    const struct {
        uint16_t readX, writeX;
        SpeedsSent sent;
        uint16_t chosen;
    } cases[] = {
        {0xFFFF, 8, {22160, 11080}, 8},
        {0xFFFF, 0xFFFF, {22160, 22160}, 16},
        {0xFFFF, 2, {22160, 3324}, 2},
        {0xFFFF, 3, {22160, 22160}, 16},  // no such speed: the highest x seen, made up
    };
    const deviceRef ref = AddDrive(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusR));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "write " << c.writeX);
        uint16_t chosen = 0;
        EXPECT_EQ(MMC_Util_SetReadWriteSpeed(ref, c.readX, c.writeX, &chosen), 0);
        EXPECT_EQ(SetCdSpeed().readKBps, c.sent.readKBps);
        EXPECT_EQ(SetCdSpeed().writeKBps, c.sent.writeKBps);
        EXPECT_EQ(chosen, c.chosen);
    }
}

TEST_F(SpeedSettingTest, NoDriveOrNoProfileSetsNothing) {
    EXPECT_EQ(MMC_Util_SetReadWriteSpeed(kNoDeviceRef, 0xFFFF, 0xFFFF, nullptr), -2);
    const deviceRef ref = AddDrive(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusR));
    Recorder()->InjectCheckCondition(sense::kInvalidOpcode, 1, 0x46);
    EXPECT_EQ(MMC_Util_SetReadWriteSpeed(ref, 0xFFFF, 0xFFFF, nullptr), -2);
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{0x00, 0x46}));
}

TEST_F(SpeedSettingTest, RefusedSpeedCommandsAreNotReported) {
    const deviceRef ref = AddDrive(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusR));
    for (uint8_t opcode : {0xAC, 0xBB, 0xB6})
        Recorder()->InjectCheckCondition(sense::kInvalidFieldInCdb, 1, opcode);
    uint16_t chosen = 0;
    EXPECT_EQ(MMC_Util_SetReadWriteSpeed(ref, 0xFFFF, 4, &chosen), 0);
    EXPECT_EQ(SetCdSpeed().writeKBps, 5540);
    EXPECT_EQ(chosen, 4);
}

// The streaming descriptor as a drive receives it.
class StreamingDescriptorTest : public fakes::DeviceLayerFixture {};

TEST_F(StreamingDescriptorTest, CarriesTheChosenDescriptorsSpeedsEndAndRotationBits) {
    auto drive = source->Add(fakes::Identity("a"));
    std::vector<uint8_t> streaming;
    drive->SetAnswer([&](const platform::drive::CommandRequest& r) {
        if (r.cdb[0] == 0x46)
            byteorder::StoreBE16(r.buffer + 6, 0x1A);  // DVD+RW
        if (r.cdb[0] == 0xAC) {
            byteorder::StoreBE32(r.buffer, 4 + 2 * 16);
            PutDescriptor(r.buffer + 8, 0x1E, 1000, 11080, 5540);
            PutDescriptor(r.buffer + 24, 0x0B, 2000, 8000, 11080);
        }
        if (r.cdb[0] == 0xB6)
            streaming.assign(r.buffer, r.buffer + r.byteCount);
        return fakes::Good(r.byteCount);
    });
    StartLayer();
    uint16_t chosen = 0;
    EXPECT_EQ(MMC_Util_SetReadWriteSpeed(RefOf("Recorder a"), 0xFFFF, 0xFFFF, &chosen), 0);
    EXPECT_EQ(chosen, 8);
    const std::vector<uint8_t> expected{
        0x08, 0, 0,    0,                        // rotation bits of the last descriptor taken
        0,    0, 0,    0,                        // start
        0,    0, 0x07, 0xD0,                     // end 2000
        0,    0, 0x2B, 0x48, 0, 0, 0x03, 0xE8,   // read 11080 kB/s per 1000 ms
        0,    0, 0x2B, 0x48, 0, 0, 0x03, 0xE8};  // write 11080 kB/s per 1000 ms
    EXPECT_EQ(streaming, expected);
}

TEST(ChooseDvdSpeeds, DescriptorRules) {
    uint8_t answer[8 + 3 * 16] = {};
    byteorder::StoreBE32(answer, 4 + 3 * 16);
    auto put = [&](size_t i, uint8_t flags, uint32_t end, uint32_t read, uint32_t write) {
        PutDescriptor(answer + 8 + i * 16, flags, end, read, write);
    };
    put(0, 0x10, 100, 5408, 5408);  // 4x
    put(1, 0x00, 200, 5408, 5500);  // also 4x: a later match replaces the earlier one
    put(2, 0x08, 300, 2704, 2704);  // 2x
    using engine::mmc::ChooseDvdSpeeds;

    auto s = ChooseDvdSpeeds(answer, sizeof answer, 0x11, 2, 4);
    EXPECT_EQ(s.writeKBps, 5500u);
    EXPECT_EQ(s.readKBps, 2704u);
    EXPECT_EQ(s.endLba, 300u);  // the last descriptor taken, for read or write
    EXPECT_EQ(s.flags, 0x08);
    EXPECT_EQ(s.chosenWriteX, 4);

    s = ChooseDvdSpeeds(answer, sizeof answer, 0x11, 0xFFFF, 0xFFFF);
    EXPECT_EQ(s.writeKBps, 5500u);
    EXPECT_EQ(s.readKBps, 5408u);
    EXPECT_EQ(s.endLba, 200u);
    EXPECT_EQ(s.flags, 0x00);

    // A data length claiming more descriptors than the answer holds reads only what is there.
    byteorder::StoreBE32(answer, 0xFFFFFFF0);
    s = ChooseDvdSpeeds(answer, 8 + 16, 0x11, 0xFFFF, 0xFFFF);
    EXPECT_EQ(s.writeKBps, 5408u);
    EXPECT_EQ(s.flags, 0x10);
    // No usable data length: nothing is known.
    byteorder::StoreBE32(answer, 2);
    s = ChooseDvdSpeeds(answer, sizeof answer, 0x11, 0xFFFF, 6);
    EXPECT_EQ(s.writeKBps, 6u * 1385);
    EXPECT_EQ(s.readKBps, 0xFFFFu);
    EXPECT_EQ(s.endLba, 2000000u);
}

}  // namespace
