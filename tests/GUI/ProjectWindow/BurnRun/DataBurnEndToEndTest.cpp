// A data layout made only through the window's own actions (Add, New Folder, a rename, the
// ISO 9660 names, the format) burns by the main road to an emulated CD-R and reads back.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>

#include <filesystem>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "tests/GUI/ProjectWindow/support/BurningWindows.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/ReadBack.h"

namespace projectwindowtest {
namespace databurnendtoend {

using namespace platform::emulator;
namespace fs = std::filesystem;

// Builds a data layout through the window's own actions, burns it to an emulated CD-R and checks
// the exported image with outside tools. BurnThroughTheActions does the whole run, from plugging
// the recorder to exporting the medium, and returns the image's path; each test calls it and then
// looks at a different side of the same disc. The temporary folder manager is a global shared with
// the program: it is set up before the window opens and taken down after the window has gone.
class DataBurnEndToEndTest : public ProjectWindowFixture {
  protected:
    DataBurnEndToEndTest() {
        gui::tmpFolderMgr = std::make_unique<TempFolderMgr>(
            QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
        dir.WriteFile("Holiday/notes.txt", "notes of the trip\n");
        dir.WriteFile("Holiday/days/monday.txt", "the first day\n");
    }
    ~DataBurnEndToEndTest() override {
        // The window may still be unset if a test ended early. Otherwise it is destroyed once it
        // is idle and no worker runs, so no thread is left using it or the temporary folder
        // manager, which goes last.
        if (window != nullptr)
            Until([&] { return !window->isBusy() && platform::kit::liveWorkers() == 0; },
                  "window idle");
        window.reset();
        gui::tmpFolderMgr.reset();
    }
    // Looks one level down, not into subfolders, and returns the first child whose title matches
    // exactly, or null, which lets callers wait for a node to appear.
    FS_Node* Child(FS_Node* folder, const char* title) {
        for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i)
            if (qstrcmp(GetTitleNode(GetChildNodeAtIndex(folder, i)), title) == 0)
                return GetChildNodeAtIndex(folder, i);
        return nullptr;
    }
    FS_Node* Root() { return GetRootTreeNode(window->DLgetDataTreeRef()); }
    // Setting the text in code does not stand for a user leaving the field, so the notification
    // that ends an edit is posted as well; the window takes the name over from that.
    void EndEditing(const char* field, const QString& text) {
        auto* edit = window->outlet<platform::kit::TextField>(QString::fromLatin1(field));
        edit->setText(text);
        platform::kit::NotificationCenter::defaultCenter().post(
            platform::kit::kControlTextDidEndEditingNotification, static_cast<QObject*>(edit));
    }
    bool Attached(const char* sheet) {
        return platform::kit::Sheet::isAttached(
            window->outlet<QDialog>(QString::fromLatin1(sheet)));
    }

    // Makes the layout with the window's actions only; returns the burnt disc's image.
    fs::path BurnThroughTheActions() {
        const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
        Launch();
        WaitForDiscs();
        window = OpenWindow<BurningDataWindow>();
        auto* formats = window->outlet<platform::kit::PopUpButton>(QStringLiteral("formatButton"));
        // The format is chosen by the item's tag, and the same 512 is expected in formatType after
        // all the edits.
        formats->selectItemWithTag(512);
        window->toggleFormat(formats);

        // Answers the file panel with OK and the Holiday folder. It has to exist before
        // DLaddDataItem, which asks for the items to add.
        platform::kit::PanelResponder chosen(
            {{platform::kit::kOKButton,
              {QString::fromStdString((dir.Path() / "Holiday").string())}}});
        window->DLaddDataItem(nullptr);
        // The adding ends a turn after the folder shows; the window takes no edit before.
        Until([&] { return Child(Root(), "Holiday") != nullptr && !window->isReadingFolders(); },
              "the folder added");
        // With nothing selected the new folder goes to the root, where the read-back looks for it.
        window->outlet<platform::kit::OutlineView>(QStringLiteral("dataLayoutView"))->deselectAll();
        window->DLnewDataItem(nullptr);
        // As the user does: open the folder, select the file, rename it in its properties.
        auto* outline =
            window->outlet<platform::kit::OutlineView>(QStringLiteral("dataLayoutView"));
        // The parent is opened first, so that the file inside it has a row that can be selected.
        outline->expandItem(reinterpret_cast<platform::kit::OutlineItem>(Child(Root(), "Holiday")));
        outline->selectItem(reinterpret_cast<platform::kit::OutlineItem>(
            Child(Child(Root(), "Holiday"), "notes.txt")));
        window->doubleDataAction(nullptr);
        window->outlet<platform::kit::TextField>(QStringLiteral("FPTitleField"))
            ->setText(QStringLiteral("travel notes.txt"));
        window->FPOkAction(nullptr);
        EndEditing("ISO9660_volumeSetNameField", QStringLiteral("FAMILY SET"));
        EndEditing("ISO9660_systemNameField", QStringLiteral("QUILLMAR SYSTEM"));
        EndEditing("ISO9660_publisherNameField", QStringLiteral("THE PUBLISHER"));
        EndEditing("ISO9660_preparerNameField", QStringLiteral("THE PREPARER"));
        EXPECT_EQ(window->formatType, 512U);

        // Verifying is switched off, as the tests read the disc back themselves with other tools.
        window->outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"))->setChecked(false);
        window->dstDriveRef = recorder;
        window->discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(recorder);
        window->startBurnChecks();
        Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
        TakeUnderrunProtection(*window);
        window->outlet<QPushButton>(QStringLiteral("BSburnDiscButton"))->click();
        Until([&] { return Attached("alertSheet"); }, "result sheet");
        EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(), "No Errors");
        // The shared pointer is taken before OK closes the result, so the medium stays alive for
        // the export whatever the recorder does with it.
        std::shared_ptr<Medium> written = registry->Recorder(IdOf(recorder))->CurrentMedium();
        window->outlet<QPushButton>(QStringLiteral("ASOkButton"))->click();
        // An empty path does not exist, so the caller's ASSERT on fs::exists ends the test there.
        if (written == nullptr)
            return {};
        const fs::path exported = dir.Path() / "exported";
        fs::create_directories(exported);
        std::string error;
        EXPECT_TRUE(ExportMedium(*written, exported.string(), &error)) << error;
        return exported / "disc.iso";
    }

    std::unique_ptr<BurningDataWindow> window;
};

TEST_F(DataBurnEndToEndTest, ALayoutMadeByTheWindowsActionsBurnsToACdR) {
    const fs::path iso = BurnThroughTheActions();
    ASSERT_TRUE(fs::exists(iso));
    const QString path = QString::fromStdString(iso.string());
    const QString found = Tool("xorriso", {"-indev", "stdio:" + path, "-find"});
    // The three paths stand for the renamed file, a file two folders down that was added with its
    // parent, and the folder made by New Folder.
    for (const char* item :
         {"/Holiday/travel notes.txt", "/Holiday/days/monday.txt", "/New Folder String"})
        EXPECT_TRUE(found.contains(QLatin1String(item))) << item << "\n" << found.toStdString();
    // The rename must replace the old name on the disc; finding both would mean that the file was
    // burnt twice.
    EXPECT_FALSE(found.contains("/Holiday/notes.txt"));
}

// The four names typed into the window reach the disc's primary volume descriptor; the volume
// set name in d-characters (no spaces), the others in a-characters.
TEST_F(DataBurnEndToEndTest, TheFourISONamesReachTheVolumeDescriptor) {
    const fs::path iso = BurnThroughTheActions();
    ASSERT_TRUE(fs::exists(iso));
    // isoinfo prints the volume descriptor's fields as text, so the names are checked as another
    // program reads them from the disc.
    const QString descriptor = Tool("isoinfo", {"-d", "-i", QString::fromStdString(iso.string())});
    EXPECT_TRUE(descriptor.contains("Volume set id: FAMILY_SET")) << descriptor.toStdString();
    EXPECT_TRUE(descriptor.contains("System id: QUILLMAR SYSTEM"));
    EXPECT_TRUE(descriptor.contains("Publisher id: THE PUBLISHER"));
    EXPECT_TRUE(descriptor.contains("Data preparer id: THE PREPARER"));
}

}  // namespace databurnendtoend
}  // namespace projectwindowtest
