/*
 * Checks which drives MMC_isSONYWriteContinueDrive recognises from the vendor and product names
 * they report. Most cases go through a helper that plugs in an emulated CD recorder under the
 * given names, asks once and unplugs it again, so that one test can try many names in turn. The
 * remaining tests cover a failed inquiry and refs behind which no recorder can be asked.
 */
#include <gtest/gtest.h>

#include <string>

#include "EmulatedMmcFixture.h"
#include "Engine/MMC/MMCUtilities.h"

namespace {

using namespace platform::emulator;

class WriteContinueDrivesTest : public mmctest::EmulatedMmcFixture {
  protected:
    bool IsWriteContinue(const std::string& vendor, const std::string& product) {
        RecorderModel model = CdRecorderModel();
        model.vendor = vendor;
        model.product = product;
        // The answer is taken while the drive is still plugged in; the ref is not used after the
        // unplug.
        const bool matches = MMC_isSONYWriteContinueDrive(AddDrive(model));
        registry->Unplug(id);  // the next case's drive is found by its product alone
        RunLoop();
        return matches;
    }
};

TEST_F(WriteContinueDrivesTest, EveryListedModelMatches) {
    for (const char* product :
         {"CD-RW  CRX110E", "CD-RW  CRX100E", "CD-RW  CRX120E", "CD-RW  CRX510E", "CD-RW  CRX140E",
          "CD-RW  CRX140S", "CD-RW  CRX500E", "CD-RW  CRX145S", "CD-RW  CRX145E", "CD-RW  CRX160S",
          "CD-RW  CRX160E", "CD-RW  CRX700E", "CD-RW  CRX10U", "CD-RW  CRX75L", "CD-RW  CRX200E",
          "CD-RW  CRX168E", "CD-RW  CRX175A"})
        EXPECT_TRUE(IsWriteContinue("SONY", product)) << product;
}

TEST_F(WriteContinueDrivesTest, ModelNameIsMatchedAsAPrefix) {
    // The reported name has to begin with a listed one, not the reverse: CRX10UXY begins with
    // CRX10U and matches, while CRX10 is too short. Letter case and the two blanks count as well.
    const struct {
        const char* vendor;
        const char* product;
        bool matches;
    } cases[] = {
        {"SONY", "CD-RW  CRX10U", true},
        {"SONY", "CD-RW  CRX10UXY", true},    // a later revision's longer name
        {"SONYCORP", "CD-RW  CRX75L", true},  // the vendor field begins with SONY
        {"SONY", "CD-RW  CRX10", false},
        {"SONY", "CD-RW CRX110E", false},  // one blank only
        {"SONY", "cd-rw  crx110e", false},
        {"SONIC", "CD-RW  CRX110E", false},
        {"QUILLMAR", "CD-RW  CRX110E", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWriteContinue(c.vendor, c.product), c.matches) << c.vendor << " " << c.product;
}

TEST_F(WriteContinueDrivesTest, FailedInquiryMatchesNothing) {
    RecorderModel model = CdRecorderModel();
    model.vendor = "SONY";
    model.product = "CD-RW  CRX10U";
    const deviceRef ref = AddDrive(model);
    // The names would match, so the false below can come only from the refused INQUIRY (0x12).
    Recorder()->InjectCheckCondition(sense::kInvalidOpcode, 1, 0x12);
    EXPECT_FALSE(MMC_isSONYWriteContinueDrive(ref));
}

TEST_F(WriteContinueDrivesTest, NoDriveImageFileAndPureReaderAreNever) {
    source->Add(fakes::Identity("reader"), /*opens=*/false);
    StartLayer();
    EXPECT_FALSE(MMC_isSONYWriteContinueDrive(kNoDeviceRef));
    EXPECT_FALSE(MMC_isSONYWriteContinueDrive(kImageFileDeviceRef));
    EXPECT_FALSE(MMC_isSONYWriteContinueDrive(RefOf("Recorder reader")));
}

}  // namespace
