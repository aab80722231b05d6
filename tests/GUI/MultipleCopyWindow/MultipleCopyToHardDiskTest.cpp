// The multiple copy window's copy to the hard disk first: the switch follows the source, the
// read pass starts the job by itself, and OK offers to keep the image and gives the source
// drive back; a cancelled pass leaves no image and every drive ready.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/MultipleCopyWindow/MultipleCopyFixture.h"

namespace multiplecopytoharddisktest {

namespace fs = std::filesystem;
using multiplecopytest::MultipleCopyFixture;

class MultipleCopyToHardDiskTest : public MultipleCopyFixture {
  protected:
    QCheckBox* ToHD() { return multiple->outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton")); }
    void Burn() { multiple->outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton"))->click(); }
    // The row of `drive` highlighted in the destination table (not ticked).
    void Highlight(deviceRef drive) {
        multiple->outlet<platform::kit::TableView>(QStringLiteral("dstDriveListView"))
            ->selectRow(RowOf(drive), false);
        ASSERT_EQ(multiple->dstDriveRef, drive);
    }
    // One job to `recorders`, directly (their blanks ticked) or through the hard disk (new
    // blanks in them), ended with "No Errors" and its temporary image gone.
    void CopyWithoutErrors(const std::vector<deviceRef>& recorders, bool throughDisk) {
        if (throughDisk)
            NewBlanksIn(recorders);
        else
            for (deviceRef r : recorders)
                Tick(r);
        if (ToHD()->isChecked() != throughDisk)
            ToHD()->click();
        Burn();
        Until([&] { return Attached("alertSheet"); }, "result sheet");
        EXPECT_EQ(Text("ASErrorTitleField"), "No Errors");
        PressOk();
        // The offer to keep the image, cancelled, deletes it.
        Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
    }
};

TEST_F(MultipleCopyToHardDiskTest, TheSwitchStartsOffAndServesOnlyADriveSource) {
    NewWindowOver(DataCd(MakeIso("rule")), 2);
    EXPECT_FALSE(ToHD()->isHidden());
    EXPECT_TRUE(ToHD()->isEnabled());
    EXPECT_FALSE(ToHD()->isChecked());
    ToHD()->click();
    EXPECT_TRUE(ToHD()->isChecked());
    ChooseSource(kImageFileDeviceRef);
    multiple->toggleSource(nullptr);
    EXPECT_FALSE(ToHD()->isEnabled());
    EXPECT_FALSE(ToHD()->isChecked());
    ChooseSource(sourceDrive);
    multiple->toggleSource(nullptr);
    EXPECT_TRUE(ToHD()->isEnabled());
}

TEST_F(MultipleCopyToHardDiskTest, TheReadPassStartsTheJobAndOkOffersTheImage) {
    const fs::path iso = MakeIso("first");
    const auto recorders = NewWindowOver(DataCd(iso), 3);
    Tick(recorders[0]);
    Tick(recorders[1]);
    Highlight(recorders[2]);
    ToHD()->click();
    Burn();
    EXPECT_TRUE(multiple->readPassRunning());
    EXPECT_TRUE(Attached("PSWindow"));
    // No other button: the job follows the pass from the temporary image.
    Until([&] { return Attached("customProgressWindow"); }, "progress sheet");
    EXPECT_EQ(multiple->srcDriveRef, kImageFileDeviceRef);
    EXPECT_EQ(multiple->fileImageType, 1u);
    ASSERT_EQ(TemporaryImages().size(), 1u);
    EXPECT_EQ(DriveStatus(recorders[0]), gui::kDriveBurning);
    EXPECT_EQ(DriveStatus(recorders[1]), gui::kDriveBurning);
    EXPECT_EQ(DriveStatus(recorders[2]), gui::kDriveReady);
    EXPECT_EQ(DriveStatus(sourceDrive), gui::kDriveReady);
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    EXPECT_TRUE(Text("ASMsgField").startsWith("Burn Complete Time Elapsed: "))
        << Text("ASMsgField").toStdString();
    // The source drive is the source again.
    EXPECT_EQ(multiple->srcDriveRef, sourceDrive);
    EXPECT_TRUE(ToHD()->isChecked());
    PressOk();
    // OK offered to keep the image; cancelling that panel deletes it.
    Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
    ASSERT_EQ(panels.shown().size(), 1u);
    EXPECT_TRUE(panels.shown().front().save);
    for (deviceRef r : {sourceDrive, recorders[0], recorders[1], recorders[2]})
        EXPECT_EQ(DriveStatus(r), gui::kDriveReady) << r;
    const std::string want = copywindowtest::Bytes(iso);
    EXPECT_TRUE(ExportedBytes(recorders[0], want.size()) == want);
    EXPECT_TRUE(ExportedBytes(recorders[1], want.size()) == want);
}

TEST_F(MultipleCopyToHardDiskTest, ACancelledReadPassLeavesNoImageAndEveryDriveReady) {
    const auto recorders = NewWindowOver(DataCd(MakeIso("cancel")), 2);
    for (deviceRef r : recorders)
        Tick(r);
    ToHD()->click();
    Burn();
    ASSERT_TRUE(multiple->readPassRunning());
    multiple->PSImageCancel(nullptr);
    Until([&] { return !multiple->readPassRunning(); }, "read pass ended");
    EXPECT_FALSE(Attached("PSWindow"));
    EXPECT_FALSE(Attached("customProgressWindow"));
    EXPECT_TRUE(TemporaryImages().empty());
    EXPECT_EQ(multiple->srcDriveRef, sourceDrive);
    for (deviceRef r : {sourceDrive, recorders[0], recorders[1]})
        EXPECT_EQ(DriveStatus(r), gui::kDriveReady) << r;
}

// An audio CD whose second track has an index point (cdrdao's INDEX 00:02:10), copied to two
// recorders directly and through the hard disk (the window writes at once): every copy holds
// the point where the source has it.
TEST_F(MultipleCopyToHardDiskTest, AnIndexPointIsOnEveryCopyOnBothRoutes) {
    const auto audio = AudioCdWithIndexPoint();
    ASSERT_TRUE(audio);
    const auto recorders = NewWindowOver(audio, 2);
    int copies = 0;
    for (const bool throughDisk : {false, true}) {
        SCOPED_TRACE(throughDisk ? "hard disk first" : "direct");
        CopyWithoutErrors(recorders, throughDisk);
        for (deviceRef r : recorders) {
            const std::string toc =
                copywindowtest::Bytes(Export(r, "index copy " + std::to_string(++copies)) /
                                      "disc.toc");
            EXPECT_NE(toc.find("INDEX 00:02:10"), std::string::npos) << throughDisk << "\n"
                                                                     << toc;
        }
    }
}

// A CD Extra whose data session is CD-ROM XA, copied to two recorders directly and through the
// hard disk: every copy is the source again, its data session's blocks where the source has
// them.
TEST_F(MultipleCopyToHardDiskTest, ACdExtraWithAnXaSessionIsOnEveryCopyOnBothRoutes) {
    fs::path iso;
    const auto extra = CdExtraXa(&iso);
    ASSERT_TRUE(extra);
    const fs::path original = ExportOf(*extra, "original");
    const auto recorders = NewWindowOver(extra, 2);
    int copies = 0;
    for (const bool throughDisk : {false, true}) {
        SCOPED_TRACE(throughDisk ? "hard disk first" : "direct");
        CopyWithoutErrors(recorders, throughDisk);
        for (deviceRef r : recorders)
            copywindowtest::ExpectSameDisc(Export(r, "extra copy " + std::to_string(++copies)),
                                           original);
    }
}

}  // namespace multiplecopytoharddisktest
