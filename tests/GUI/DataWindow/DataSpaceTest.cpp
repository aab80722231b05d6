// The data window's size pass at the edges of the space checks, with the free space of image
// volumes and the disc's free blocks set by the test.

#include <gtest/gtest.h>

#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/SpaceCheck.h"
#include "GUI/Services/VYRUtils.h"
#include "tests/GUI/DataWindow/DataWindowFixture.h"

namespace datawindowtest {
namespace dataspace {

using namespace platform::emulator;

class DataSpaceTest : public DataWindowFixture {
  protected:
    DataSpaceTest() {
        dir.WriteFile("layout/a.txt", std::string(100'000, 'a'));
        dir.WriteFile("layout/sub/b.txt", "b\n");
    }
    ~DataSpaceTest() override { VYRUtils::setFreeSpaceProvider(previous); }
    void FreeBytes(uint64_t bytes) {
        const auto old =
            VYRUtils::setFreeSpaceProvider([bytes](const QString&) { return bytes; });
        if (!replaced) {
            previous = old;
            replaced = true;
        }
    }
    // The link check and size pass to `destination`, with the disc of a recorder.
    void SizeFor(deviceRef destination) {
        window->dstDriveRef = destination;
        if (gui::BaseLayoutWinCtlr::isRecorderDestination(destination))
            window->discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(destination);
        window->startBurnChecks();
    }
    // Waits for the options sheet (a recorder) or the started burn (an image), or a refusal.
    QString Outcome(size_t alertsBefore) {
        Until([&] {
            return alerts.shown().size() > alertsBefore || Attached("burnOptionSheet") ||
                   Attached("overburnWindow") || Attached("progressSheet") ||
                   Attached("alertSheet");
        }, "the pass ended");
        return alerts.shown().size() > alertsBefore ? alerts.shown().back().title : QString();
    }
    void FinishImageBurn() {
        Until([&] { return Attached("alertSheet"); }, "result sheet");
        Button("ASOkButton")->click();
        Until([&] { return !window->isBusy(); }, "idle");
    }

    VYRUtils::FreeSpaceProvider previous;
    bool replaced = false;
};

TEST_F(DataSpaceTest, AnImageNeedsMoreThanItsBytesAndTheMargin) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    NewWindow();
    LoadFolder("layout");
    ChooseFormat(512);
    window->ISOImageWriterPath = QString::fromStdString((dir.Path() / "out.iso").string());
    FreeBytes(UINT64_MAX / 2);
    SizeFor(kIsoWriterDeviceRef);
    EXPECT_EQ(Outcome(0), QString());
    FinishImageBurn();
    const uint64_t bytes = window->sizedImageBytes;
    ASSERT_GT(bytes, 0u);

    FreeBytes(bytes + gui::kImageMarginBytes);
    SizeFor(kIsoWriterDeviceRef);
    EXPECT_EQ(Outcome(0), "Not Enough Space");
    ExpectIdle(kIsoWriterDeviceRef);

    FreeBytes(bytes + gui::kImageMarginBytes + 1);
    SizeFor(kIsoWriterDeviceRef);
    EXPECT_EQ(Outcome(1), QString());
    FinishImageBurn();
}

TEST_F(DataSpaceTest, AFourGigabyteFileInJolietIsRefused) {
    const uint32_t cd = PlugAndLaunch(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusRDl));
    NewWindow();
    std::filesystem::create_directories(dir.Path() / "big");
    { std::ofstream file(dir.Path() / "big" / "huge.bin", std::ios::binary); }
    std::filesystem::resize_file(dir.Path() / "big" / "huge.bin", 4'294'967'296);  // sparse
    LoadFolder("big");
    ChooseFormat(512);
    SizeFor(cd);
    EXPECT_EQ(Outcome(0), "ISO9660 Size Limitation");
    ExpectIdle(cd);
}

}  // namespace dataspace
}  // namespace datawindowtest
