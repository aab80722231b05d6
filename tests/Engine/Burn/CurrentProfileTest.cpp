// The medium profile of a destination, asked of emulated recorders.

#include <gtest/gtest.h>

#include "DestinationList.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/CurrentProfile.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DeviceQueries.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "tests/Engine/Device/DeviceLayerFixture.h"

namespace {

using namespace platform::emulator;

// Plugs emulated recorders into a registry, starts the device layer on it and compares the number
// getCurrentProfile gives for a drive with the one expected for its medium. Where a test needs
// drives, Recorder adds them and their media before StartLayer receives the registry, and Ready or
// RefOf then turns a product name into the device reference to ask about. The last test checks
// that setting a burn handle's destination list puts the same number into its writer records.
class CurrentProfileTest : public fakes::DeviceLayerFixture {
  protected:
    // A recorder named `product`, holding `medium` when given; answers its emulator id.
    std::string Recorder(const std::string& product, std::shared_ptr<Medium> medium = nullptr) {
        // Every recorder starts from the same DVD model, CD media included, so within a test the
        // drives differ only in name and medium.
        RecorderModel model = DvdRecorderModel();
        model.product = product;
        const std::string id = registry->Plug(model).id;
        if (medium)
            registry->Insert(id, medium);
        return id;
    }
    // The drive's handle, with the unit attention of its load answered.
    deviceRef Ready(const std::string& product) {
        const deviceRef ref = RefOf(product);
        DC_MacX_TestUnitReady(ref, nullptr);
        return ref;
    }
    std::shared_ptr<EmulatorRegistry> registry = std::make_shared<EmulatorRegistry>();
};

TEST_F(CurrentProfileTest, ProfileOfTheMediumInEachRecorder) {
    const struct {
        const char* product;
        BlankKind kind;
        uint16_t profile;
    } cases[] = {
        {"CDR", BlankKind::CdR, 0x09},         {"CDRW", BlankKind::CdRw, 0x0A},
        {"DVDMR", BlankKind::DvdMinusR, 0x11}, {"DVDPRW", BlankKind::DvdPlusRw, 0x1A},
        {"DVDPR", BlankKind::DvdPlusR, 0x1B},  {"DVDPRDL", BlankKind::DvdPlusRDl, 0x2B},
        {"DVDRAM", BlankKind::DvdRam, 0x12},
    };
    for (const auto& c : cases)
        Recorder(c.product, MakeBlankMedium(c.kind));
    Recorder("EMPTY");
    StartLayer(664.0, registry);
    for (const auto& c : cases) {
        const deviceRef ref = Ready(c.product);
        ASSERT_NE(ref, kNoDeviceRef) << c.product;
        EXPECT_EQ(getCurrentProfile(ref), c.profile) << c.product;
    }
    // A drive without a medium answers 0, the same as an image file or an unknown reference does
    // below.
    EXPECT_EQ(getCurrentProfile(RefOf("EMPTY")), 0);
}

TEST_F(CurrentProfileTest, HeldDriveStillAnswers) {
    Recorder("HELD", MakeBlankMedium(BlankKind::DvdPlusR));
    StartLayer(664.0, registry);
    const deviceRef ref = Ready("HELD");
    // The 1 takes the drive and the 0 further down gives it back, so the profile is asked for
    // while the lock is held.
    ASSERT_EQ(DC_LockDevice(ref, 1), 0);
    EXPECT_EQ(getCurrentProfile(ref), 0x1B);
    DC_LockDevice(ref, 0);
}

TEST_F(CurrentProfileTest, ImageFilesAndUnknownDrivesHaveNoProfile) {
    StartLayer(664.0, registry);
    EXPECT_EQ(getCurrentProfile(kImageFileDeviceRef), 0);
    EXPECT_EQ(getCurrentProfile(kNoDeviceRef), 0);
    EXPECT_EQ(getCurrentProfile(4711), 0);
}

TEST_F(CurrentProfileTest, DestinationListRecordsEachWritersMedium) {
    Recorder("WRITER", MakeBlankMedium(BlankKind::DvdMinusR));
    StartLayer(664.0, registry);
    const deviceRef ref = Ready("WRITER");

    BP_RuntimeSharedData* shared = nullptr;
    const BPRef burn = BP_Create(kRouteToRecorders << 8 | kLayoutData, &shared, 2);
    // The handle takes over the malloc'ed list, so the test does not free it. Records follow list
    // order: the drive's 0x11 lands in writers[0] and the image file's 0 in writers[1].
    ASSERT_EQ(BP_SetDstDriveList(burn, testsupport::MallocList({ref, kImageFileDeviceRef}), 2), 0);
    EXPECT_EQ(shared->writers[0].mediaProfile, 0x11);
    EXPECT_EQ(shared->writers[1].mediaProfile, 0);
    BP_Delete(burn);
}

}  // namespace
