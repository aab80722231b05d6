// The copy window's Burn checks with their alerts over emulated drives, and its project file:
// what a save writes, where it goes, and what a reopened project restores.

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>

#include "Engine/DiscImage/QRZFormat.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "tests/GUI/CopyWindow/CopyWindowFixture.h"
#include "tests/support/Kit/KitTesting.h"

namespace copywindowtest {
namespace checksandproject {

namespace fs = std::filesystem;
using namespace platform::emulator;

// The checks run inside BSburnDisc: false means the burn was refused on the spot with an alert,
// true means it goes on, perhaps to a question sheet that opens later. The tests therefore read
// the alert straight after a false, but wait with Until after a true.
class CopyChecksTest : public CopyWindowFixture {
  protected:
    // Gives an empty title when no alert was shown, so a missing alert fails the comparison
    // instead of calling back() on an empty list.
    QString LastAlert() const {
        return alerts.shown().empty() ? QString() : alerts.shown().back().title;
    }
    // An image source described as a CD image of `usedBlocks` blocks.
    void FakeImageSource(const fs::path& image, uint32_t usedBlocks) {
        // The window's fields are set directly, without the open panel and its check, so the file
        // on disk can be a single byte while the window believes in `usedBlocks` blocks.
        ChooseSource(kImageFileDeviceRef);
        window->cdImageReaderPath = QPath(image);
        window->fileImageType = 1;
        // One zeroed allocation holds the header and room for one track behind it, since the
        // tracks trail the structure. Fields not set below stay zero.
        auto* disc =
            static_cast<GDT_DiscInfo*>(std::calloc(1, sizeof(GDT_DiscInfo) + sizeof(GDT_OneTrack)));
        disc->usedBlocks = usedBlocks;
        disc->discStatus = 1;
        disc->mediaType = kGdtMediaQrzImage;
        disc->sessionCount = 1;
        disc->trackCount = 1;
        disc->tracks[0] = {1, 1, 8, 0, 0, usedBlocks};
        // The memory came from calloc, so the shared pointer needs free as its deleter; the cast
        // is there because it hands the deleter a pointer to const.
        window->src_discInfo = gui::SharedDiscInfo(
            disc, [](const GDT_DiscInfo* d) { std::free(const_cast<GDT_DiscInfo*>(d)); });
    }
};

TEST_F(CopyChecksTest, ABlankSourceIsNoSource) {
    const Drives drives =
        NewWindowOverTwoDrives(MakeBlankMedium(BlankKind::CdR), MakeBlankMedium(BlankKind::CdR));
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    EXPECT_EQ(LastAlert(), "Valid Source Not Selected");
    // A burn that goes ahead marks the source drive as burning, so a refusal must leave it ready
    // for other windows.
    EXPECT_EQ(DriveStatus(drives.source), gui::kDriveReady);
}

// The destination is blank and the source readable, which leaves the difference between CD and DVD
// as the reason for the refusal.
TEST_F(CopyChecksTest, ACdIsNotCopiedToADvd) {
    NewWindowOverTwoDrives(DataCd(MakeIso("cd")), MakeBlankMedium(BlankKind::DvdMinusR),
                           DvdRecorderModel());
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    EXPECT_EQ(LastAlert(), "Source/Destination Different");
}

TEST_F(CopyChecksTest, AClosedDestinationIsRefusedAndEjected) {
    const Drives drives =
        NewWindowOverTwoDrives(DataCd(MakeIso("closed")), DataCd(MakeIso("other")));
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    EXPECT_EQ(LastAlert(), "Media Is Closed");
    // The tray opens some time after the refusal, so its status is polled rather than read once.
    Until([&] { return GDT_TrayStatus(drives.target) == 1; }, "destination ejected");
}

TEST_F(CopyChecksTest, TheSameImageUnderALinkIsAConflict) {
    Launch();
    NewWindow();
    const fs::path image = dir.WriteFile("source.qrz", "x");
    // The link gives the same file a second path, so comparing the two path texts would find no
    // conflict.
    fs::create_symlink(image, dir.Path() / "link.qrz");
    FakeImageSource(image, 1000);
    ChooseDestination(kImageFileDeviceRef);
    window->cdImageWriterPath = QPath(dir.Path() / "link.qrz");
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    EXPECT_EQ(LastAlert(), "File Name Conflict");
    EXPECT_TRUE(fs::exists(image));
    // Opening the destination for writing would have emptied the source through the link; its one
    // byte still being there shows that nothing was opened.
    EXPECT_EQ(fs::file_size(image), 1u);
}

TEST_F(CopyChecksTest, TheOverburnQuestionGuardsASourceJustTooBig) {
    platform::kit::UserDefaults::standard().setObjectForKey(true, gui::PYQOverburnKey);
    const TightCopy copy = PlugTightCopy("tight");
    const uint32_t source = copy.source, target = copy.target;
    ASSERT_LT(copy.free, copy.used);
    // The source must exceed the room, but by no more than 2250 blocks, to get the question. With
    // 10000 blocks free, sources of 10001 to 12250 blocks qualify.
    ASSERT_LE(copy.used, copy.free + 2250);
    NewWindow();
    ChooseSource(source);
    ChooseDestination(target);
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    Until([&] { return Attached("overburnWindow"); }, "question");
    Button("overburnCancelButton")->click();
    Until([&] { return !Attached("overburnWindow"); }, "question answered");
    // Cancelling has to undo what pressing Burn took: the recorder is ready again and the
    // destination button can be used.
    EXPECT_EQ(DriveStatus(target), gui::kDriveReady);
    EXPECT_TRUE(window->outlet<QWidget>(QStringLiteral("layoutDstDriveButton"))->isEnabled());
    EXPECT_TRUE(alerts.shown().empty());

    // The second press in the same window shows that the cancelled question left nothing behind
    // that blocks a new burn.
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    Until([&] { return Attached("overburnWindow"); }, "question again");
    Button("overburnOKButton")->click();
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    // Agreeing to the overburn leaves session at once selected when the options sheet opens.
    EXPECT_TRUE(window->useSAO);
    Button("BScancelBurnOptionsButton")->click();
    EXPECT_EQ(DriveStatus(target), gui::kDriveReady);
    EXPECT_EQ(DriveStatus(source), gui::kDriveReady);
    // The next test copies an equally tight source and expects a refusal without a question, which
    // needs this key off.
    platform::kit::UserDefaults::standard().setObjectForKey(false, gui::PYQOverburnKey);
}

// A source larger than the blank in the recorder is refused with the figures: the blocks the
// source holds, the disc's room, how many too many and the blank that holds it.
TEST_F(CopyChecksTest, ASourceLargerThanTheBlankIsRefusedWithItsFigures) {
    // The replacement texts carry the figures into the alert, so they must be in place before Burn
    // is pressed.
    UseShortfallTestStrings();
    const TightCopy copy = PlugTightCopy("tight");
    ASSERT_LT(copy.free, copy.used);
    NewWindow();
    ChooseSource(copy.source);
    ChooseDestination(copy.target);
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    EXPECT_EQ(LastAlert(), "Not Enough Space");
    EXPECT_EQ(alerts.shown().back().message, ShortfallTestText(copy.used, copy.free));
    EXPECT_EQ(DriveStatus(copy.target), gui::kDriveReady);
}

// A disk image's kind without its handler (a refused image replaced it) reads nothing.
TEST_F(CopyChecksTest, ACheckedKindWithoutItsHandlerIsNoSource) {
    Launch();
    NewWindow();
    FakeImageSource(dir.WriteFile("old.dmg", "x"), 1000);
    // The disc description set above stays in place, so the window still looks as if it had a
    // source; just the handler that would read it is missing.
    window->fileImageType = gui::kSourceCheckedDiskImage;
    window->dmgFileHandler.reset();
    // A valid destination is chosen so that the refusal can come from the source alone.
    ChooseDestination(kImageFileDeviceRef);
    window->cdImageWriterPath = QPath(dir.Path() / "out.qrz");
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    EXPECT_EQ(LastAlert(), "Valid Source Not Selected");
}

TEST_F(CopyChecksTest, AnImageDestinationNeedsRoomForRawSectors) {
    Launch();
    NewWindow();
    FakeImageSource(dir.WriteFile("big.qrz", "x"), 300000);
    ChooseDestination(kImageFileDeviceRef);
    window->cdImageWriterPath = QPath(dir.Path() / "out.qrz");
    // 300000 blocks of 2352 bytes are 705600000 bytes. The 716085759 bytes reported free exceed
    // that by 10485759, one byte less than 10 MiB, and are still refused: the check wants a margin
    // beyond the sectors themselves.
    const auto previous =
        VYRUtils::setFreeSpaceProvider([](const QString&) { return uint64_t{716085759}; });
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    // The provider is shared by the whole process, so the previous one goes back as soon as the
    // burn check has returned.
    VYRUtils::setFreeSpaceProvider(previous);
    EXPECT_EQ(LastAlert(), "Not Enough Space");
    EXPECT_EQ(alerts.shown().back().message, "Not Enough Space In Hard Drive");
}

// A copy project keeps its image path; a folder gone since is named, not taken for no room.
TEST_F(CopyChecksTest, AnImageDestinationWhoseFolderIsGoneSaysSo) {
    testsupport::ScopedStringTables texts;
    texts.set(QStringLiteral("GUIMsgs"), R"("Image Folder Missing" = "missing: %@";)");
    Launch();
    NewWindow();
    FakeImageSource(dir.WriteFile("small.qrz", "x"), 1000);
    ChooseDestination(kImageFileDeviceRef);
    // The folder "gone" is never created. The message must name that folder, not the image file
    // inside it.
    window->cdImageWriterPath = QPath(dir.Path() / "gone" / "out.qrz");
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    EXPECT_EQ(LastAlert(), "Image Folder Missing Title");
    EXPECT_EQ(alerts.shown().back().message, "missing: " + QPath(dir.Path() / "gone"));
}

class CopyProjectTest : public CopyWindowFixture {};

TEST_F(CopyProjectTest, AnImageDocumentSavedAsAnIsoWritesACopyProject) {
    Launch();
    const fs::path iso = MakeIso("kept");
    // The image's bytes are kept to prove later that saving under its own name did not write over
    // it.
    const std::string before = Bytes(iso);
    gui::ProjectDocument* document = OpenDocument(QPath(iso));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->fileType(), "CD Copy");
    UseWindowOf(document);
    Until([&] { return !window->diskImageCheckRunning(); }, "image checked");
    EXPECT_EQ(window->fileImageType, gui::kSourceCheckedDiskImage);
    // Answers the save panel with OK and the path of the ISO itself, the choice that would destroy
    // the image if the name were taken as it stands.
    const platform::kit::PanelResponder saveAs({{platform::kit::kOKButton, {QPath(iso)}}});
    bool saved = false;
    document->saveDocumentAs([&](bool ok) { saved = ok; });
    Until([&] { return saved; }, "saved");
    // The project gets its own extension in place of the image's: kept.iso becomes kept.cdcp
    // beside it.
    const fs::path project = dir.Path() / "kept.cdcp";
    ASSERT_TRUE(fs::exists(project));
    EXPECT_EQ(document->fileName(), QPath(project));
    EXPECT_EQ(document->fileType(), "CD Copy");
    // Compared inside EXPECT_TRUE so that a failure does not print the whole image.
    EXPECT_TRUE(Bytes(iso) == before);
    QFile file(QPath(project));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const LayoutFileIO record(file.readAll());
    EXPECT_EQ(record.SrcCDImagePath().value_or(QString()), QPath(iso));
    // A source that is an image stores its path and no drive names: the three values are absent,
    // not empty strings.
    EXPECT_FALSE(record.SrcVendor().has_value());
    EXPECT_FALSE(record.SrcModel().has_value());
    EXPECT_FALSE(record.SrcVersion().has_value());
}

TEST_F(CopyProjectTest, AMissingImageIsReportedNotOpened) {
    Launch();
    EXPECT_EQ(OpenDocument(QPath(dir.Path() / "gone" / "Holiday.qrz")), nullptr);
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_TRUE(alerts.shown().back().message.contains("Holiday.qrz"));
}

TEST_F(CopyProjectTest, AnImageSourceReopensOnTheImageReader) {
    // With a recorder present a new copy window starts on that drive, so finding the image reader
    // after reopening can only come from the project file.
    const uint32_t drive = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    // A file that is no image, or an own image with nothing to copy, is refused when chosen.
    const fs::path qrz = OwnImage(dir.Path(), "disc.qrz");
    gui::ProjectDocument* document = NewDocument("CD Copy");
    ASSERT_NE(document, nullptr);
    UseWindowOf(document);
    EXPECT_EQ(window->srcDriveRef, drive);
    ChooseSource(kImageFileDeviceRef);
    window->openImagePanelDidEndReturnCode(1, QPath(qrz));
    const fs::path project = dir.Path() / "copy.cdcp";
    SaveAndClose(document, project);

    gui::ProjectDocument* reopened = OpenDocument(QPath(project));
    ASSERT_NE(reopened, nullptr);
    // The fixture's `window` has to be moved to the reopened document before its fields are read.
    UseWindowOf(reopened);
    EXPECT_EQ(window->srcDriveRef, kImageFileDeviceRef);
    EXPECT_EQ(window->cdImageReaderPath, QPath(qrz));
    EXPECT_EQ(window->fileImageType, 1u);
}

// Two recorders of one model: a saved copy project reopens on its own source and destination,
// each kept by its place beside its names; a file that stored no places (an older one) takes
// the first recorder of the names.
TEST_F(CopyProjectTest, RecordersOfOneModelReopenAsSaved) {
    // Both recorders report the same names, so the names alone cannot tell which one was saved.
    const uint32_t first = PlugAsIs(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const uint32_t second = PlugAsIs(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    // On a failed open, `window` is left as it was and null is returned for the caller to assert
    // on.
    auto reopen = [&](const fs::path& project) {
        gui::ProjectDocument* reopened = OpenDocument(QPath(project));
        if (reopened != nullptr)
            UseWindowOf(reopened);
        return reopened;
    };
    // Matching by names alone would pick `first` each time: the first case would then fail on its
    // source, the second on its destination and the third on both.
    const struct {
        uint32_t source;
        uint32_t destination;
    } cases[] = {{second, first}, {first, second}, {second, second}};
    int saves = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source << " to " << c.destination);
        gui::ProjectDocument* document = NewDocument("CD Copy");
        ASSERT_NE(document, nullptr);
        UseWindowOf(document);
        ChooseSource(c.source);
        ChooseDestination(c.destination);
        const fs::path project = dir.Path() / ("copy " + std::to_string(++saves) + ".cdcp");
        SaveAndClose(document, project);
        gui::ProjectDocument* reopened = reopen(project);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(window->srcDriveRef, c.source);
        EXPECT_EQ(window->dstDriveRef, c.destination);
        // Each reopened window is closed and its pending work settled before the next case opens
        // another on the same drives.
        reopened->close();
        Settle();
    }
    const gui::DeviceListManager& drives = *gui::updatedDeviceList();
    // The names are read from the second recorder on purpose: the project still reopens on the
    // first, as nothing in the file says which of the two was meant.
    const int index = drives.getIndexOfDeviceByRef(second);
    LayoutFileIO older;
    older.SetSrcDeviceModelVersionImagePath(drives.vendorOfDriveByIndex(index),
                                            drives.modelOfDriveByIndex(index),
                                            drives.versionOfDriveByIndex(index), QString());
    older.SetDstDeviceModelVersionImagePath(drives.vendorOfDriveByIndex(index),
                                            drives.modelOfDriveByIndex(index),
                                            drives.versionOfDriveByIndex(index), QString());
    // The file is built from names and empty image paths alone, with no place set for either
    // drive.
    const fs::path project = dir.WriteFile("older.cdcp", older.XMLData()->toStdString());
    ASSERT_NE(reopen(project), nullptr);
    EXPECT_EQ(window->srcDriveRef, first);
    EXPECT_EQ(window->dstDriveRef, first);
}

}  // namespace checksandproject
}  // namespace copywindowtest
