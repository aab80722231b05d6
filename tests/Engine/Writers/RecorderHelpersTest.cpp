/*
 * Checks how the engine reads and sets a drive's state: its write speed, its buffer underrun
 * protection and its write parameters page 05. A test shapes a RecorderModel, makes an emulated
 * drive of it through Drive, runs the engine against that drive and compares what comes back with
 * what the model was given. Where a writer handle is needed, Open supplies it and
 * CDWriterEx_CloseCD ends its use.
 */
#include <gtest/gtest.h>

#include "Engine/MMC/MMCCommands.h"
#include "Engine/Writers/RecorderHelpers.h"
#include "tests/Engine/Writers/WriterFixture.h"

namespace {

using namespace platform::emulator;

class RecorderHelpersTest : public writertest::WriterFixture {
  protected:
    deviceRef Drive(RecorderModel model, std::shared_ptr<Medium> medium) {
        // The counter goes up before it is used, so the first drive is "HELPER 1" and drives built
        // from the same model in one test still differ in product name.
        model.product = "HELPER " + std::to_string(++drives_);
        return AddDrive(std::move(model), std::move(medium));
    }
    int drives_ = 0;
};

TEST_F(RecorderHelpersTest, CurrentSpeedComesFromTheCapabilitiesPage) {
    const struct {
        const char* what;
        bool dvd, shortPage;
        // The speed is set in kB/s and must come back as a multiple: 16 * 176 = 2816 gives 16 on a
        // CD, 8 * 1385 = 11080 gives 8 on a DVD.
        uint16_t kBps, x;
    } cases[] = {
        {"CD, full page", false, false, 16 * 176, 16},
        {"CD, old short page", false, true, 16 * 176, 16},
        {"DVD", true, false, 8 * 1385, 8},
    };
    for (const auto& c : cases) {
        RecorderModel model = c.dvd ? DvdRecorderModel() : CdRecorderModel();
        model.shortCapabilitiesPage = c.shortPage;
        const deviceRef ref =
            Drive(model, MakeBlankMedium(c.dvd ? BlankKind::DvdPlusR : BlankKind::CdR));
        if (c.dvd)
            MMC_SetReadWriteSpeed_DVD(ref, 0, 0, 0xFFFFFFFF, 0xFFFF, c.kBps, nullptr);
        else
            MMC_SetReadWriteSpeed(ref, 0xFFFF, c.kBps, nullptr);
        EXPECT_EQ(getCurrentSpeed(ref, c.dvd), c.x) << c.what;
    }
}

TEST_F(RecorderHelpersTest, OpeningACdReportsTheSpeedInForce) {
    const deviceRef ref = Drive(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    writertest::Options o;
    o.speed = 16;
    uint16_t speed = 0;
    myBurnEng_Pack* h = Open(ref, o, &speed);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(speed, 16);
    EXPECT_EQ(h->currentSpeed, 16);
    CDWriterEx_CloseCD(h, 0);
}

TEST_F(RecorderHelpersTest, BufferUnderrunProbeFindsWhatTheDriveHas) {
    const struct {
        const char* what;
        bool bufe, vendorPage;
        uint32_t type;
        bool protection;
    } cases[] = {
        {"BUFE sticks", true, false, 1, true},
        {"only the vendor page", false, true, 2, true},
        {"neither", false, false, 0, false},
    };
    for (const auto& c : cases) {
        RecorderModel model = CdRecorderModel();
        model.bufferUnderrunFree = c.bufe;
        model.vendorLinkPage = c.vendorPage;
        const deviceRef ref = Drive(model, MakeBlankMedium(BlankKind::CdR));
        myBurnEng_Pack* h = Open(ref);
        ASSERT_NE(h, nullptr) << c.what;
        EXPECT_EQ(h->burnProofType, c.type) << c.what;
        EXPECT_EQ(h->bBurnProof, c.protection) << c.what;
        CDWriterEx_CloseCD(h, 0);
    }
}

TEST_F(RecorderHelpersTest, ClosingLeavesTheDriveWithItsDefaultParameters) {
    const deviceRef ref = Drive(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    myBurnEng_Pack* h = Open(ref);
    ASSERT_EQ(Session(h, 0, 0, 0), 0);
    ASSERT_EQ(CDWriterEx_CloseCD(h, 0), 0);
    ModePage defaults;
    ASSERT_EQ(defaults.Read(ref, 0x05, kPageControlDefault, 72, nullptr), 0);
    auto current = Page05(ref);
    // Bytes 0 and 1 are the page code with its PS bit and the page length, not parameters, so the
    // comparison starts at 2.
    for (size_t i = 2; i < current.Size(); ++i)
        EXPECT_EQ(current[i], defaults[i]) << "byte " << i;
}

TEST_F(RecorderHelpersTest, ModeSelectSendsAZeroHeaderAndClearsPs) {
    const deviceRef ref = Drive(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    ModePage page;
    ASSERT_EQ(page.Read(ref, 0x05, kPageControlCurrent, 72, nullptr), 0);
    page[0] |= 0x80;
    // The Read above is a command too; clearing the log here leaves the MODE SELECT as its single
    // entry.
    Recorder()->ClearCommandLog();
    EXPECT_EQ(page.Select(ref, nullptr), 0);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].cdb[1], 0x10);  // page format, not saved
}

}  // namespace
