// The data window's size pass at the edges of the space checks, with the free space of image
// volumes and the disc's free blocks set by the test.

#include <gtest/gtest.h>

#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/BurnRun/SpaceCheck.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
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


// ---- a recorder's disc at the edges of its free blocks and the overburn allowance ----

class RecorderSpaceTest : public DataSpaceTest {
  protected:
    // More blocks than the overburn allowance; sparse, as only its size is read.
    RecorderSpaceTest() {
        std::ofstream(dir.Path() / "layout" / "big.bin", std::ios::binary).flush();
        std::filesystem::resize_file(dir.Path() / "layout" / "big.bin", 8 << 20);
    }
    // The blocks the layout needs on a CD-R, learnt from a pass on a full-size blank disc.
    uint32_t LayoutBlocks() {
        recorder = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
        NewWindow();
        LoadFolder("layout");
        ChooseFormat(512);
        SizeFor(recorder);
        EXPECT_EQ(Outcome(0), QString());
        EXPECT_TRUE(Attached("burnOptionSheet"));
        Button("BScancelBurnOptionsButton")->click();
        Until([&] { return !window->isBusy(); }, "idle");
        return window->sizedBlocks;
    }
    // A blank CD-R of exactly `blocks` free blocks in the recorder, as the drive list reads it.
    void InsertDiscOf(uint32_t blocks) {
        auto medium = MakeBlankMedium(BlankKind::CdR);
        ASSERT_TRUE(LimitBlankCapacity(*medium, blocks));
        // Out first, as a person swaps discs: the drive list reads a disc when one arrives.
        ASSERT_TRUE(registry->Eject(IdOf(recorder)));
        Until([&] { return gui::updatedDeviceList()->DDI_getDiscInfo(recorder) == nullptr; },
              "the disc out");
        ASSERT_TRUE(registry->Insert(IdOf(recorder), medium));
        Until([&] {
            gui::SharedDiscInfo info = gui::updatedDeviceList()->DDI_getDiscInfo(recorder);
            return info != nullptr && info->freeBlocks == blocks;
        }, "the new disc read");
    }

    uint32_t recorder = 0;
};

TEST_F(RecorderSpaceTest, FreeBlocksAndTheOverburnAllowanceAreTheEdges) {
    const uint32_t blocks = LayoutBlocks();
    ASSERT_GT(blocks, 2251u);
    ASSERT_TRUE(gui::updatedDeviceList()->driveSupportOverburn(
        gui::updatedDeviceList()->getIndexOfDeviceByRef(recorder)));
    platform::kit::UserDefaults& defaults = platform::kit::UserDefaults::standard();
    struct Case {
        bool overburn;
        uint32_t missing;  // blocks the layout needs beyond the disc's free blocks
        const char* outcome;
    };
    const Case cases[] = {
        {false, 0, "options"},        {false, 1, "Not Enough Space"},
        {true, 1, "ask: OK"},         {true, 2250, "ask: Cancel"},
        {true, 2251, "Not Enough Space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.missing) + (c.overburn ? " overburning" : ""));
        defaults.setBoolForKey(c.overburn, gui::PYQOverburnKey);
        InsertDiscOf(blocks - c.missing);
        const size_t before = alerts.shown().size();
        SizeFor(recorder);
        const QString outcome = Outcome(before);
        const std::string expected = c.outcome;
        if (expected.starts_with("ask")) {
            ASSERT_TRUE(Attached("overburnWindow"));
            QPushButton* answer = Button(expected == "ask: OK" ? "overburnOKButton"
                                                               : "overburnCancelButton");
            Until([&] { return answer->isEnabled(); }, "the question answerable");
            answer->click();
            if (expected == "ask: OK") {
                Until([&] { return Attached("burnOptionSheet"); }, "the options sheet");
                EXPECT_NE(window->BPRef, 0u);
                Button("BScancelBurnOptionsButton")->click();
            }
            Until([&] { return !window->isBusy(); }, "idle");
            EXPECT_EQ(window->BPRef, 0u);
            ExpectIdle(recorder);
        } else if (expected == "options") {
            EXPECT_EQ(outcome, QString());
            EXPECT_TRUE(Attached("burnOptionSheet"));
            Button("BScancelBurnOptionsButton")->click();
            Until([&] { return !window->isBusy(); }, "idle");
        } else {
            EXPECT_EQ(outcome, QString::fromLatin1(c.outcome));
            EXPECT_EQ(window->BPRef, 0u);
            ExpectIdle(recorder);
        }
    }
    defaults.removeObjectForKey(gui::PYQOverburnKey);
}

// The exact edge (716,800,000 bytes with the margin) is the rule table's; here the window's
// flow on either side of it, on a DVD where both sizes fit.
TEST_F(DataSpaceTest, AnHfsLayoutPastTheVolumeLimitIsRefused) {
    const uint32_t dvd = PlugAndLaunch(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusR));
    NewWindow();
    std::filesystem::create_directories(dir.Path() / "mac");
    const std::filesystem::path movie = dir.Path() / "mac" / "movie.mov";
    std::ofstream(movie, std::ios::binary).flush();
    ChooseFormat(1);
    for (const auto& [bytes, outcome] : {std::pair<uint64_t, const char*>{690'000'000, ""},
                                         {710'000'000, "HFS Limitation"}}) {
        SCOPED_TRACE(bytes);
        std::filesystem::resize_file(movie, bytes);  // sparse: only its size is read
        LoadFolder("mac");
        const size_t before = alerts.shown().size();
        SizeFor(dvd);
        EXPECT_EQ(Outcome(before), QString::fromLatin1(outcome));
        if (Attached("burnOptionSheet"))
            Button("BScancelBurnOptionsButton")->click();
        ExpectIdle(dvd);
    }
}

}  // namespace dataspace
}  // namespace datawindowtest
