// Unmounting, mounting and ejecting through VYRUtils on emulated drives, with the device
// layer's mount service recording each request; and the drive facts of the burn log.

#include <gtest/gtest.h>

#include "Engine/Queries/DiscQueries.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/Services/VYRUtils.h"
#include "tests/GUI/DriveList/DriveListFixture.h"

namespace {

using namespace platform::emulator;
using drivelisttest::DriveListFixture;
using Calls = std::vector<std::string>;

// Runs the unmount, mount and eject calls of VYRUtils on emulated drives and judges each by three
// traces: the boolean answer, the list of requests the mount service recorded, and the tray
// status, 0 before an eject and 1 after it. The recorded list grows through a whole test and is
// never cleared, so each comparison covers everything requested since the test began. The last
// test leaves requests aside and compares the drive facts of VYRUtils with those of the device
// list model.
class DiskToolsTest : public DriveListFixture {
  protected:
    // The last argument picks the form with the directory, which is how the service's log names a
    // drive. The check is an EXPECT because an ASSERT can't be used in a function that returns a
    // value; on failure the caller goes on with whatever is in the buffer.
    static std::string NodeOf(uint32_t ref) {
        char name[256] = {};
        EXPECT_EQ(GDT_GetBSDPath(ref, name, sizeof name, true), 0);
        return name;
    }
    // The node of a drive without a medium: the emulator names it after the drive's id.
    std::string NodeOfDrive(uint32_t ref) const { return "/dev/sr-" + IdOf(ref); }
    // Same call with the last argument false: the form that the by-name calls of VYRUtils accept.
    // A name starting with /dev/ is among those the first test expects to be refused.
    static std::string NameOf(uint32_t ref) {
        char name[256] = {};
        EXPECT_EQ(GDT_GetBSDPath(ref, name, sizeof name, false), 0);
        return name;
    }
};

TEST_F(DiskToolsTest, PseudoDrivesAndUnknownNamesNeverReachTheService) {
    // A real drive with a disc is present, so a request that wrongly got through would show in the
    // log or on the tray.
    const uint32_t ref = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    // Both values matter: with eject set, even an empty real drive answers yes, while a pseudo
    // drive must still answer no.
    for (const bool eject : {false, true}) {
        EXPECT_FALSE(VYRUtils::unmountDiskWithRefEject(kImageFileDeviceRef, eject));
        EXPECT_FALSE(VYRUtils::unmountDiskWithRefEject(kIsoWriterDeviceRef, eject));
    }
    EXPECT_FALSE(VYRUtils::mountDiskWithRef(kImageFileDeviceRef));
    EXPECT_FALSE(VYRUtils::mountDiskWithRef(kIsoWriterDeviceRef));
    // The cast is needed: a bare nullptr among string literals would leave the element type of the
    // braced list undeducible.
    for (const char* name : {static_cast<const char*>(nullptr), "", "disk2", "sr0", "/dev/sr-emu0",
                             "sr-emu", "../sr-emu0"}) {
        EXPECT_FALSE(VYRUtils::unmountDisk(name)) << (name ? name : "null");
        EXPECT_FALSE(VYRUtils::mountDisk(name));
        EXPECT_FALSE(VYRUtils::unmountNEjectVolume(name));
    }
    // One comparison at the end covers both loops, since any earlier request would still be in the
    // list.
    EXPECT_EQ(mounts->Calls(), Calls{});
    EXPECT_EQ(GDT_TrayStatus(ref), 0);
}

TEST_F(DiskToolsTest, ADriveWithAMediumIsUnmountedAndMountedByRefOrName) {
    const uint32_t ref = Plug(CdRecorderModel(), AudioCd(1));
    const std::string node = NodeOf(ref);
    EXPECT_TRUE(VYRUtils::unmountDiskWithRefEject(ref, false));
    EXPECT_TRUE(VYRUtils::mountDiskWithRef(ref));
    EXPECT_TRUE(VYRUtils::unmountDisk(NameOf(ref).c_str()));
    EXPECT_TRUE(VYRUtils::mountDisk(NameOf(ref).c_str()));
    // Ref and name lead to the same node, and without an eject each call makes exactly one
    // request: four calls, four entries, in call order.
    EXPECT_EQ(mounts->Calls(),
              (Calls{"unmount " + node, "mount " + node, "unmount " + node, "mount " + node}));
    EXPECT_EQ(GDT_TrayStatus(ref), 0);

    // A refusing service: the answer is NO ("still mounted"), not a pretended success.
    mounts->SetAnswer(false);
    EXPECT_FALSE(VYRUtils::unmountDiskWithRefEject(ref, false));
    EXPECT_FALSE(VYRUtils::mountDiskWithRef(ref));
}

TEST_F(DiskToolsTest, EjectingUnmountsFirstThenOpensTheTray) {
    const uint32_t ref = Plug(CdRecorderModel(), AudioCd(1));
    // Read before the eject, while the disc still gives the node its name; a drive without a
    // medium is named differently, see NodeOfDrive.
    const std::string node = NodeOf(ref);
    EXPECT_TRUE(VYRUtils::unmountNEjectVolume(NameOf(ref).c_str()));
    // Ours, then the one of the device layer taking the drive to eject it.
    EXPECT_EQ(mounts->Calls(), (Calls{"unmount " + node, "unmount " + node}));
    EXPECT_EQ(GDT_TrayStatus(ref), 1);
}

TEST_F(DiskToolsTest, WithoutAMediumOnlyEjectingDoesSomethingAndAnswersYes) {
    const uint32_t ref = Plug(CdRecorderModel(), nullptr);
    EXPECT_FALSE(VYRUtils::unmountDiskWithRefEject(ref, false));
    EXPECT_FALSE(VYRUtils::mountDiskWithRef(ref));
    // Has to come before the eject below, which adds the first entry to the list.
    EXPECT_EQ(mounts->Calls(), Calls{});
    EXPECT_TRUE(VYRUtils::unmountDiskWithRefEject(ref, true));
    // Only the device layer's own request as it takes the drive to eject it.
    EXPECT_EQ(mounts->Calls(), Calls{"unmount " + NodeOfDrive(ref)});
    EXPECT_EQ(GDT_TrayStatus(ref), 1);
}

TEST_F(DiskToolsTest, MultipleDeviceEjectUnmountsEachDiscThenEjectsIt) {
    const uint32_t first = Plug(CdRecorderModel(), AudioCd(1));
    const uint32_t second = Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusRw));
    const std::string firstNode = NodeOf(first), secondNode = NodeOf(second);
    StartLayer();
    gui::DeviceListManager model;
    model.updateSelectedDriveSelect(first, true);
    model.updateSelectedDriveSelect(second, true);
    // Works on both drives selected above by ref; the trays at the end show that each was ejected.
    model.multipleDeviceEject();
    // Each drive: the unmount of its disc, then the device layer's as each eject takes it.
    const Calls one(3, "unmount " + firstNode), two(3, "unmount " + secondNode);
    // The expected list has six entries, the three of the first drive before the three of the
    // second, so requests of the two drives that interleave would fail the comparison.
    Calls both = one;
    both.insert(both.end(), two.begin(), two.end());
    EXPECT_EQ(mounts->Calls(), both);
    EXPECT_EQ(GDT_TrayStatus(first), 1);
    EXPECT_EQ(GDT_TrayStatus(second), 1);
}

TEST_F(DiskToolsTest, DriveFactsOfPseudoAndRealDrives) {
    const uint32_t ref = Plug(CdRecorderModel(), nullptr);
    EXPECT_EQ(VYRUtils::vendorName(kImageFileDeviceRef), "Image Writer");
    EXPECT_EQ(VYRUtils::vendorName(kIsoWriterDeviceRef), "ISO Writer");
    for (const uint32_t pseudo : {kImageFileDeviceRef, kIsoWriterDeviceRef}) {
        // Only the vendor tells the two pseudo drives apart; the other six facts are the same text
        // for both.
        for (const QString& fact :
             {VYRUtils::modelName(pseudo), VYRUtils::firmwareVersion(pseudo),
              VYRUtils::cacheSize(pseudo), VYRUtils::bufferUnderrunSupport(pseudo),
              VYRUtils::overburnSupport(pseudo), VYRUtils::deviceInterface(pseudo)})
            EXPECT_EQ(fact, "N/A");
    }
    // No drive list yet: a real drive has no facts to show.
    EXPECT_EQ(VYRUtils::vendorName(ref), QString());

    // From here on the same ref has facts: they come from the shared device list, which the check
    // just above ran without.
    gui::installDeviceCallbacks();
    const gui::DeviceListManager* model = gui::updatedDeviceList();
    ASSERT_NE(model, nullptr);
    // VYRUtils takes a ref where the model's getters take an index, so the ref is translated once
    // and used for every comparison below.
    const int index = model->getIndexOfDeviceByRef(ref);
    EXPECT_EQ(VYRUtils::vendorName(ref), model->vendorOfDriveByIndex(index));
    EXPECT_EQ(VYRUtils::modelName(ref), model->modelOfDriveByIndex(index));
    // Agreement alone would also hold for two empty strings; this shows that a real name came
    // through.
    EXPECT_TRUE(VYRUtils::modelName(ref).startsWith("RECORDER"));
    EXPECT_EQ(VYRUtils::firmwareVersion(ref), model->versionOfDriveByIndex(index));
    EXPECT_EQ(VYRUtils::cacheSize(ref), model->driveCacheSize(index));
    EXPECT_EQ(VYRUtils::deviceInterface(ref), model->driveInterface(index));
    EXPECT_EQ(VYRUtils::bufferUnderrunSupport(ref),
              model->driveSupportBurnProof(index) ? "YES" : "NO");
    EXPECT_EQ(VYRUtils::overburnSupport(ref), model->driveSupportOverburn(index) ? "YES" : "NO");
    // The condition reads the model, so this wait has to end before the list is released on the
    // next line.
    testsupport::pumpUntil([&] { return model->pendingRefreshes() == 0; });
    gui::releaseUpdatedDeviceList();
    gui::resetDeviceCallbacksForTesting();
}

}  // namespace
