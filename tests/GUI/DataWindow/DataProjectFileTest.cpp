// A data project's fields in its file: every key round trips, and the destination reopens as
// the writer it was saved with.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QRegularExpression>

#include <filesystem>
#include <optional>

#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/ProjectWindow/Core/ProjectFileFields.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "tests/GUI/DataWindow/DataWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"
#include "tests/GUI/support/FakeFreeSpace.h"

namespace datawindowtest {
namespace dataprojectfile {

using namespace platform::emulator;

// Saves data projects and opens them again, checking that layout, options and destination come
// back and that missing files or folders are reported. Some tests stay in memory: Saved turns the
// window's fields into XML and parses it, and Reopened gives that record to a second window.
// Others go through a ProjectDocument, writing a project file and opening it by its path. A
// recorder is plugged in before any window is made, because the destination is chosen from the
// drive list. Alerts pile up in one record, so tests note the count before they act.
class DataProjectFileTest : public DataWindowFixture {
  protected:
    // The record as written to disk and read back.
    LayoutFileIO Saved() {
        LayoutFileIO file;
        window->saveLayout(file);
        const std::optional<QByteArray> data = file.XMLData();
        EXPECT_TRUE(data.has_value());
        // Parsing the bytes again, instead of returning the record just filled, exposes a key that
        // is set but not written or not understood on reading. EXPECT_TRUE does not stop the
        // function, so missing data becomes an empty array here.
        return LayoutFileIO(data.value_or(QByteArray()));
    }
    // A second window that loads `file` as a project opened from disk.
    std::unique_ptr<gui::DataWinCtlr> Reopened(const LayoutFileIO& file) {
        auto reopened = std::make_unique<gui::DataWinCtlr>();
        // The record is handed over before window() is called, so that it is there when the window
        // is built. The window gets its own copy, and the caller's record stays as it was for
        // further checks.
        reopened->setLayoutFile(std::make_shared<LayoutFileIO>(file));
        reopened->window();
        return reopened;
    }
    int PopUpIndex(gui::DataWinCtlr& w) {
        return w.outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton"))
            ->indexOfSelectedItem();
    }
    // A "Data CD" document over a recorder, its window holding the fixture tree; its window.
    gui::DataWinCtlr* FixtureDocument(gui::ProjectDocument*& document) {
        // The recorder comes before the document, whose window picks its destination from the
        // drives present.
        PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
        WriteFixtureTree();
        document = NewDocument(QStringLiteral("Data CD"));
        // Null stands for two failures, no document or a document with another kind of window, so
        // callers assert on the result before using it. The document itself goes back through the
        // reference, for saving or closing.
        auto* data = document != nullptr
                         ? dynamic_cast<gui::DataWinCtlr*>(document->projectWindow())
                         : nullptr;
        if (data != nullptr)
            data->DLloadNewDataTree(
                projectwindowtest::TreeOfFolder(dir.Path() / "fixture", "FIXTURE"));
        return data;
    }
    // The window burns to the image file disc.qrz in the new folder `folder`; that folder.
    std::filesystem::path ImageInFolder(gui::DataWinCtlr& data, const char* folder) {
        // The base class version takes the window to act on; the one-argument call used elsewhere
        // acts on the fixture's own window, which is not the document's.
        ProjectWindowFixture::ChooseDestination(data, kImageFileDeviceRef);
        const std::filesystem::path images = dir.Path() / folder;
        std::filesystem::create_directory(images);
        // Set after the destination, because choosing the image writer fills in a path of its own,
        // made from the project's name.
        data.cdImageWriterPath = QString::fromStdString((images / "disc.qrz").string());
        return images;
    }
    // The model is a copy, so each drive can carry its own product name and a saved drive can be
    // told from its neighbours.
    static RecorderModel Named(RecorderModel model, const char* product) {
        model.product = product;
        return model;
    }
};

TEST_F(DataProjectFileTest, EveryKeyOfADataProjectRoundTrips) {
    const uint32_t recorder = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    WriteFixtureTree();
    NewWindow();
    LoadFolder("fixture");
    // The field and the pop-up are set together so that they agree, whichever of them the save
    // reads. 512 also differs from the registered default of 514, so a format lost on the way
    // would show.
    window->formatType = 512;
    window->outlet<platform::kit::PopUpButton>(QStringLiteral("formatButton"))
        ->selectItemWithTag(512);
    window->useCDXAFormat = true;
    window->useAppleExt = false;
    window->ISO9660_volumeSetNameStr = QStringLiteral("FAMILY SET");
    window->ISO9660_systemNameStr = QStringLiteral("SYSTEM");
    window->ISO9660_publisherNameStr = QStringLiteral("PUBLISHER");
    // Cleared to test the empty case: the key must be absent from the record and the name still
    // empty after reopening.
    window->ISO9660_preparerNameStr.clear();
    ChooseDestination(recorder);

    const LayoutFileIO file = Saved();
    EXPECT_EQ(file.FileFormat(), 512);
    EXPECT_TRUE(file.writeXA());
    EXPECT_FALSE(file.appendAppleExtension());
    EXPECT_FALSE(file.discSpan());
    EXPECT_EQ(file.dataFilterIndex(), 0);
    EXPECT_EQ(file.VolumeSetName(), QStringLiteral("FAMILY SET"));
    EXPECT_EQ(file.PreparerName(), std::nullopt) << "an empty name is not stored";
    ExpectSavedDrive(file, recorder);
    // This key belongs to the ISO writer, so a project that burns to a recorder must not carry it.
    EXPECT_EQ(file.DstISOImagePath(), std::nullopt);

    auto reopened = Reopened(file);
    EXPECT_EQ(reopened->formatType, 512u);
    // The field and the controls are checked separately, since a loaded value could reach one
    // without the other.
    EXPECT_EQ(reopened->outlet<platform::kit::PopUpButton>(QStringLiteral("formatButton"))
                  ->tagOfSelectedItem(),
              512);
    EXPECT_TRUE(reopened->useCDXAFormat);
    EXPECT_TRUE(reopened->outlet<QCheckBox>(QStringLiteral("ISO9660_cdromXASwitch"))->isChecked());
    EXPECT_FALSE(reopened->useAppleExt);
    EXPECT_EQ(reopened->ISO9660_volumeSetNameStr, QStringLiteral("FAMILY SET"));
    EXPECT_EQ(reopened->outlet<platform::kit::TextField>(QStringLiteral("ISO9660_systemNameField"))
                  ->stringValue(),
              QStringLiteral("SYSTEM"));
    EXPECT_EQ(reopened->ISO9660_publisherNameStr, QStringLiteral("PUBLISHER"));
    // A missing key has to read as an empty name, not as some default text.
    EXPECT_TRUE(reopened->ISO9660_preparerNameStr.isEmpty());
    EXPECT_EQ(reopened->dstDriveRef, recorder);
    // The same layout, item for item.
    FS_Node* root = GetRootTreeNode(reopened->DLgetDataTreeRef());
    FS_Node* sommer = Child(Child(root, "Fotos"), "Sommer");
    // The lookups below start from this node, so the test stops here if it is missing.
    ASSERT_NE(sommer, nullptr);
    // The escapes are the UTF-8 bytes of ä, ö and ü, so this also checks that a name outside ASCII
    // survives the file.
    EXPECT_NE(Child(sommer, "Strand \xc3\xa4\xc3\xb6\xc3\xbc.txt"), nullptr);
    EXPECT_NE(Child(Child(Child(sommer, "tief"), "unten"), "letzte.txt"), nullptr);
    // 3 x 1,048,576 = 3,145,728 bytes, the size of the file as the reopened tree knows it.
    EXPECT_EQ(dataActualSizeNode(Child(Child(root, "Daten"), "gross.bin")), 3u * 1024 * 1024);
    // Lookups by name would not notice an item added or doubled at the top level; the count does.
    EXPECT_EQ(GetNumberOfChildren(root), 4u);
}

TEST_F(DataProjectFileTest, TheIsoWriterReopensAsTheIsoWriterWithItsPath) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    NewWindow();
    ChooseDestination(kIsoWriterDeviceRef);
    // Had the choice not taken, the record would describe another destination and the checks below
    // would mislead.
    ASSERT_EQ(window->dstDriveRef, kIsoWriterDeviceRef);
    const QString path = QString::fromStdString((dir.Path() / "backup.iso").string());
    window->ISOImageWriterPath = path;

    const LayoutFileIO file = Saved();
    // The ISO writer is not a drive, so no vendor is stored that could be matched to a recorder on
    // opening.
    EXPECT_EQ(file.DstVendor(), std::nullopt);
    EXPECT_EQ(file.DstCDImagePath(), path) << "older readers take the path";
    // This key sets the two file writers apart: it is present here and absent when the image
    // writer is saved.
    EXPECT_EQ(file.DstISOImagePath(), path);

    auto reopened = Reopened(file);
    EXPECT_EQ(reopened->dstDriveRef, kIsoWriterDeviceRef);
    EXPECT_EQ(reopened->ISOImageWriterPath, path);
}

TEST_F(DataProjectFileTest, TheImageWriterReopensAsTheImageWriter) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    NewWindow();
    ChooseDestination(kImageFileDeviceRef);
    const QString path = QString::fromStdString((dir.Path() / "disc.qrz").string());
    window->cdImageWriterPath = path;
    const LayoutFileIO file = Saved();
    EXPECT_EQ(file.DstISOImagePath(), std::nullopt);
    auto reopened = Reopened(file);
    // With no ISO path in the record, the image path has to lead back to the image writer and not
    // to the ISO writer.
    EXPECT_EQ(reopened->dstDriveRef, kImageFileDeviceRef);
    EXPECT_EQ(reopened->cdImageWriterPath, path);
}

TEST_F(DataProjectFileTest, BehindAPureReaderListedFirstTheSavedRecorderIsChosen) {
    // The reader takes a place in the drive list ahead of both recorders, so a place in the list
    // and an item of the pop-up need not be the same number. The launch comes with the last drive,
    // when all three are plugged in.
    Plug(Named(DvdReaderModel(), "PURE READER"), MakeBlankMedium(BlankKind::CdR));
    const uint32_t first =
        Plug(Named(CdRecorderModel(), "FIRST WRITER"), MakeBlankMedium(BlankKind::CdR));
    const uint32_t second = PlugAndLaunch(Named(DvdRecorderModel(), "SECOND WRITER"),
                                          MakeBlankMedium(BlankKind::DvdPlusR));
    NewWindow();
    ChooseDestination(second);
    const LayoutFileIO file = Saved();
    auto reopened = Reopened(file);
    EXPECT_EQ(reopened->dstDriveRef, second);
    // The expected item is worked out from the drive's place in the list by popUpItemOfDrive.
    // Comparing the two numbers directly would ignore the reader in front.
    EXPECT_EQ(PopUpIndex(*reopened),
              gui::popUpItemOfDrive(*gui::updatedDeviceList(),
                                    gui::updatedDeviceList()->getIndexOfDeviceByRef(second)));
    EXPECT_NE(reopened->dstDriveRef, first);
}

TEST_F(DataProjectFileTest, ASavedDriveThatIsNotListedKeepsThePopUpsChoice) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    NewWindow();
    LayoutFileIO file;
    // The record names a drive that is not plugged in and gives an empty image path, so nothing in
    // it leads to a destination that can be chosen.
    file.SetDstDeviceModelVersionImagePath(QStringLiteral("GONE"), QStringLiteral("DRIVE"),
                                           QStringLiteral("9.99"), QString());
    auto fresh = std::make_unique<gui::DataWinCtlr>();
    // Unlike in Reopened, the window is built before the record is loaded. Its own first choice
    // can then be noted and compared with what loadLayout leaves.
    fresh->window();
    const int before = PopUpIndex(*fresh);
    const deviceRef chosen = fresh->dstDriveRef;
    fresh->loadLayout(file);
    EXPECT_EQ(PopUpIndex(*fresh), before);
    // The pop-up and the reference are both checked, as a change to only one would show one drive
    // and burn to another.
    EXPECT_EQ(fresh->dstDriveRef, chosen);
}

TEST_F(DataProjectFileTest, ADestinationGoneFromTheListSavesNoDrive) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    NewWindow();
    window->dstDriveRef = 0x7777;  // a recorder unplugged since it was chosen
    const LayoutFileIO file = Saved();
    // A reference that is not in the list gives no names to store, and the keys must then be
    // absent, not present with empty text.
    EXPECT_EQ(file.DstVendor(), std::nullopt);
    EXPECT_EQ(file.DstModel(), std::nullopt);
    EXPECT_EQ(file.DstVersion(), std::nullopt);
}

TEST_F(DataProjectFileTest, DataCdDocumentsMakeTheDataWindowAndSaveItsLayout) {
    gui::ProjectDocument* document = nullptr;
    gui::DataWinCtlr* data = FixtureDocument(document);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formatType, 514u) << "the registered default format";
    const QString path = QString::fromStdString((dir.Path() / "project.qmdata").string());
    ASSERT_TRUE(document->writeToFile(path, QStringLiteral("Data CD")));
    gui::ProjectDocument* reopened = OpenDocument(path);
    ASSERT_NE(reopened, nullptr);
    // The cast checks that the type stored with the file leads to a data window again.
    auto* again = dynamic_cast<gui::DataWinCtlr*>(reopened->projectWindow());
    ASSERT_NE(again, nullptr);
    // One folder is enough here, since the test of every key compares the layout in detail.
    EXPECT_NE(Child(GetRootTreeNode(again->DLgetDataTreeRef()), "Fotos"), nullptr);
}

// An image written from a project is named after the project, without the project's own
// extension; a dot inside the name stays.
TEST_F(DataProjectFileTest, TheImageWritersNameTheirFilesAfterTheProjectWithoutItsExtension) {
    gui::ProjectDocument* document = nullptr;
    gui::DataWinCtlr* data = FixtureDocument(document);
    ASSERT_NE(data, nullptr);
    // Only the name is set and nothing is written. The extra dot matters: cutting at the first one
    // would give Family.iso, while cutting the last extension gives Family.Photos.iso.
    document->setFileName(QString::fromStdString((dir.Path() / "Family.Photos.qmdata").string()));
    const QString documents = VYRUtils::getUserDocumentDirectoryPath();
    ProjectWindowFixture::ChooseDestination(*data, kIsoWriterDeviceRef);
    EXPECT_EQ(data->ISOImageWriterPath, documents + QStringLiteral("Family.Photos.iso"));
    // The name is made when the destination is chosen, so the second writer gets its own path with
    // its own extension.
    ProjectWindowFixture::ChooseDestination(*data, kImageFileDeviceRef);
    EXPECT_EQ(data->cdImageWriterPath, documents + QStringLiteral("Family.Photos.qrz"));

    gui::ProjectDocument* untitled = NewDocument(QStringLiteral("Data CD"));
    ASSERT_NE(untitled, nullptr);
    auto* fresh = dynamic_cast<gui::DataWinCtlr*>(untitled->projectWindow());
    ASSERT_NE(fresh, nullptr);
    // A document that was never saved has no file name to go by, so its display name is used.
    ProjectWindowFixture::ChooseDestination(*fresh, kIsoWriterDeviceRef);
    EXPECT_EQ(fresh->ISOImageWriterPath,
              documents + untitled->displayName() + QStringLiteral(".iso"));
}

// A project keeps the path of its image file. When that folder is gone by the time the
// project is opened again, Burn says so, naming the folder, and not that space is short.
TEST_F(DataProjectFileTest, AReopenedProjectWhoseImageFolderIsGoneSaysSo) {
    // The text has one placeholder, for the folder. No text is set for the title, which is why the
    // title is expected as its bare key below.
    texts.set(QStringLiteral("GUIMsgs"), R"("Image Folder Missing" = "missing: %@";)");
    gui::ProjectDocument* document = nullptr;
    gui::DataWinCtlr* data = FixtureDocument(document);
    ASSERT_NE(data, nullptr);
    const std::filesystem::path images = ImageInFolder(*data, "images");
    const QString path = QString::fromStdString((dir.Path() / "project.qmdata").string());
    ASSERT_TRUE(document->writeToFile(path, QStringLiteral("Data CD")));
    // Closed first, so that the project is read from its file again and not found still open.
    document->close();
    // std::filesystem::remove deletes a directory only if it is empty, which holds here because no
    // image was written to it.
    std::filesystem::remove(images);

    gui::ProjectDocument* reopened = OpenDocument(path);
    ASSERT_NE(reopened, nullptr);
    auto* again = dynamic_cast<gui::DataWinCtlr*>(reopened->projectWindow());
    ASSERT_NE(again, nullptr);
    // With any other destination the burn would not look at the image folder at all.
    ASSERT_EQ(again->dstDriveRef, kImageFileDeviceRef);
    // The fixture keeps earlier alerts too, so the wait below is for the count to grow, not for a
    // first alert.
    const size_t before = alerts.shown().size();
    again->BSburnDisc(nullptr);
    Until([&] { return alerts.shown().size() > before; }, "the refusal");
    // The alert is recorded before the window has wound up the refused burn, so the lock is looked
    // at only once the window is idle.
    Until([&] { return !again->isBusy(); }, "idle");
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Image Folder Missing Title"));
    EXPECT_EQ(alerts.shown().back().message,
              QStringLiteral("missing: ") + QString::fromStdString(images.string()));
    // A refused burn has to release the layouts, or the project could not be edited afterwards.
    EXPECT_FALSE(again->layoutsLockedForBurn());
    // The refusal must not be worked around by making the folder anew.
    EXPECT_FALSE(std::filesystem::exists(images));
}

// An image file whose folder has too little room: the refusal names the folder, what the
// image needs there and what is free.
TEST_F(DataProjectFileTest, AnImageFolderWithTooLittleRoomIsNamedWithItsFigures) {
    // The placeholders are filled in order: the folder, the room needed and the room free.
    texts.set(QStringLiteral("GUIMsgs"), R"("Image Does Not Fit" = "%@ needs %@ has %@";)");
    testsupport::FakeFreeSpace space(1'000'000'000);
    gui::ProjectDocument* document = nullptr;
    gui::DataWinCtlr* data = FixtureDocument(document);
    ASSERT_NE(data, nullptr);
    const std::filesystem::path images = ImageInFolder(*data, "images");
    // Only this folder is short, with 2,000,000 bytes against 1,000,000,000 elsewhere, so the
    // refusal has to be about the folder of the image.
    space.set(QString::fromStdString(images.string()), 2'000'000);
    const size_t before = alerts.shown().size();
    data->BSburnDisc(nullptr);
    Until([&] { return alerts.shown().size() > before; }, "the refusal");
    Until([&] { return !data->isBusy(); }, "idle");
    // The title is compared exactly, the message by a pattern. That pattern takes any need from
    // 10.0 to 19.9 MB, so a small change in the image size does not break the test, and it escapes
    // the path and the free figure because their dots would match any character.
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Not Enough Space"));
    // The margin alone is more than is free.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^%1 needs 1\\d\\.\\d MB has %2$")
                        .arg(QRegularExpression::escape(QString::fromStdString(images.string())),
                             QRegularExpression::escape(VYRUtils::bytesToString(2'000'000))))
                    .match(alerts.shown().back().message)
                    .hasMatch())
        << alerts.shown().back().message.toStdString();
    EXPECT_FALSE(data->layoutsLockedForBurn());
}

// A project whose files went opens with them named as it opens, not as items of 0 bytes
// found at the burn: the first ten by path, the rest counted. The project itself is whole.
TEST_F(DataProjectFileTest, FilesGoneSinceTheSaveAreNamedAsTheProjectOpens) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    // The numbers start at 10 so that all have two digits and sorting by path gives f10 to f21 in
    // counting order.
    for (int i = 0; i < 12; ++i)
        dir.WriteFile("tree/f" + std::to_string(10 + i) + ".txt", "words\n");
    gui::ProjectDocument* document = NewDocument(QStringLiteral("Data CD"));
    auto* data = dynamic_cast<gui::DataWinCtlr*>(document->projectWindow());
    ASSERT_NE(data, nullptr);
    data->DLloadNewDataTree(projectwindowtest::TreeOfFolder(dir.Path() / "tree", "TREE"));
    const QString path = QString::fromStdString((dir.Path() / "gone.qmdata").string());
    ASSERT_TRUE(document->writeToFile(path, QStringLiteral("Data CD")));
    document->close();
    // Eleven files go, f10 to f20; f21 stays as the one that must not be reported.
    for (int i = 0; i < 11; ++i)
        std::filesystem::remove(dir.Path() / "tree" / ("f" + std::to_string(10 + i) + ".txt"));

    // Counted right before opening, so that the one new alert checked below belongs to the
    // opening.
    const size_t before = alerts.shown().size();
    gui::ProjectDocument* opened = OpenDocument(path);
    ASSERT_NE(opened, nullptr);
    // All the missing files share a single alert, however many there are.
    ASSERT_EQ(alerts.shown().size(), before + 1);
    EXPECT_EQ(alerts.shown().back().title, "Project Items Unusable Title");
    const QString message = alerts.shown().back().message;
    // The first ten by path, f10 to f19, are each named exactly once with the reason; f20 is the
    // eleventh and falls under the closing line for the rest.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(message.count(QString::fromStdString(
                                    (dir.Path() / "tree" / ("f" + std::to_string(10 + i) + ".txt"))
                                        .string()) +
                                ": Left Out Missing"),
                  1)
            << message.toStdString();
    EXPECT_TRUE(message.contains("More Files Left Out")) << message.toStdString();
    EXPECT_FALSE(message.contains("f21.txt")) << message.toStdString();
    // Missing source files do not count as a project read only in part, because its own file was
    // complete.
    EXPECT_FALSE(opened->openedShort());
}

// A hand-made project may name its files and its image relative to itself: they are found
// beside the project file, not in the program's working folder.
TEST_F(DataProjectFileTest, RelativePathsLieWithinTheProjectsFolder) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const std::filesystem::path song = dir.WriteFile("projects/music/song.txt", "la la la\n");
    // The root stands for the disc and has no source path, only a title.
    FS_Tree* tree = initTree(initNode(nullptr, "DISC", nullptr, false));
    // A null parent puts the node directly below the root, where it is looked up again after
    // opening.
    AddTreeNode(tree, initNode("music/song.txt", "song.txt", nullptr, false), nullptr);
    LayoutFileIO record;
    // The map is taken while the tree still exists; termTree below ends the tree, and the record
    // needs only the bytes.
    record.SetFSTreeMap(gui::treeMapOf(tree));
    // Vendor, model and version are left empty, so the path is all this record says about a
    // destination.
    record.SetDstDeviceModelVersionImagePath({}, {}, {}, QStringLiteral("images/disc.qrz"));
    termTree(tree);
    const QString path = QString::fromStdString((dir.Path() / "projects/hand.qmdata").string());
    {
        // The block ends the QFile's life, which closes it and flushes its buffer; without that,
        // the opening below could read an incomplete file.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(record.XMLData().value_or(QByteArray()));
    }
    gui::ProjectDocument* opened = OpenDocument(path);
    ASSERT_NE(opened, nullptr);
    auto* data = dynamic_cast<gui::DataWinCtlr*>(opened->projectWindow());
    ASSERT_NE(data, nullptr);
    FS_Node* found = Child(GetRootTreeNode(data->DLgetDataTreeRef()), "song.txt");
    ASSERT_NE(found, nullptr);
    // The node now carries the full path, so later reads do not depend on the working folder.
    EXPECT_EQ(std::string(GetFullPathNameNode(found)), song.string());
    // Three times "la", two spaces and the newline make 6 + 2 + 1 = 9 bytes, which shows that the
    // file itself was found.
    EXPECT_EQ(dataActualSizeNode(found), 9u);
    // The images folder was never created: the path is completed from the project's folder whether
    // or not it exists.
    EXPECT_EQ(data->cdImageWriterPath,
              QString::fromStdString((dir.Path() / "projects/images/disc.qrz").string()));
}

// A save writes on a worker, where the tree's block is made; opened in the background, the
// file is read and its tree decoded on a worker, and the window shows that tree.
TEST_F(DataProjectFileTest, SavedAndOpenedOnWorkersTheProjectKeepsItsTree) {
    gui::ProjectDocument* document = nullptr;
    gui::DataWinCtlr* data = FixtureDocument(document);
    ASSERT_NE(data, nullptr);
    // Taken before saving, as the byte for byte measure for both the written file and the reopened
    // window.
    const QByteArray treeMap = gui::treeMapOf(data->DLgetDataTreeRef());
    const QString path = QString::fromStdString((dir.Path() / "saved.qmdata").string());
    // Answers the save panel with OK and the path. It must be in place before saveDocumentAs asks,
    // and stay alive until then.
    platform::kit::PanelResponder answers({{platform::kit::kOKButton, {path}}});
    std::optional<bool> saved;
    // The callback writes to a local variable, so the test has to wait for it before it returns.
    // The optional tells a save still running from one that ended in failure.
    document->saveDocumentAs([&saved](bool ok) { saved = ok; });
    Until([&saved] { return saved.has_value(); }, "the save ended");
    ASSERT_TRUE(saved.value_or(false));
    // The mark for a running save must be gone once the callback has been called.
    EXPECT_FALSE(data->isWorking(gui::BaseLayoutWinCtlr::Work::Saving));
    EXPECT_EQ(document->fileName(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(LayoutFileIO(file.readAll()).FSTreeMap(), treeMap);

    // The first document still holds saved.qmdata as its file, so a copy under another name makes
    // sure that a second document is read from disk.
    const QString copy = QString::fromStdString((dir.Path() / "copy.qmdata").string());
    ASSERT_TRUE(QFile::copy(path, copy));
    // Empty means the opening has not ended, while a null pointer inside means that it ended
    // without a document; the cast below turns both into null.
    std::optional<platform::kit::Document*> opened;
    platform::kit::DocumentController::shared().openDocumentWithContentsOfFileInBackground(
        copy, true, [&opened](platform::kit::Document* d) { opened = d; });
    Until([&opened] { return opened.has_value(); }, "the open ended");
    auto* reopened = dynamic_cast<gui::ProjectDocument*>(opened.value_or(nullptr));
    ASSERT_NE(reopened, nullptr);
    auto* again = dynamic_cast<gui::DataWinCtlr*>(reopened->projectWindow());
    ASSERT_NE(again, nullptr);
    // Equal maps cover the whole tree at once, where lookups by name would check only the items
    // asked for.
    EXPECT_EQ(gui::treeMapOf(again->DLgetDataTreeRef()), treeMap);
}

}  // namespace dataprojectfile
}  // namespace datawindowtest
