#include "tests/GUI/DataWindow/DataWindowFixture.h"

#include <QCheckBox>
#include <QDialog>

#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/Documents/DocumentTypes.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"

namespace datawindowtest {

DataWindowFixture::DataWindowFixture() {
    gui::registerProjectDocumentTypes();
    gui::tmpFolderMgr = std::make_unique<TempFolderMgr>(
        QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
}

DataWindowFixture::~DataWindowFixture() {
    if (window != nullptr)
        Until([&] { return !window->isBusy() && platform::kit::liveWorkers() == 0; },
              "window idle");
    window.reset();
    gui::tmpFolderMgr.reset();
}

gui::DataWinCtlr& DataWindowFixture::NewWindow() {
    window = OpenWindow<gui::DataWinCtlr>();
    return *window;
}

void DataWindowFixture::LoadFolder(const std::string& folder) {
    window->DLloadNewDataTree(projectwindowtest::TreeOfFolder(dir.Path() / folder, "FIXTURE"));
}

void DataWindowFixture::WriteFixtureTree() {
    dir.WriteFile("fixture/readme.txt", "the top file\n");
    dir.WriteFile("fixture/Fotos/Sommer/Strand \xc3\xa4\xc3\xb6\xc3\xbc.txt", "sand\n");
    dir.WriteFile("fixture/Fotos/Sommer/tief/unten/letzte.txt", "deep\n");
    dir.WriteFile("fixture/\xe6\x97\xa5\xe6\x9c\xac/\xe6\x96\x87\xe6\x9b\xb8.txt", "kanji\n");
    std::string big(3 * 1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    dir.WriteFile("fixture/Daten/gross.bin", big);
}

void DataWindowFixture::ChooseFormat(int tag) {
    auto* popUp = window->outlet<platform::kit::PopUpButton>(QStringLiteral("formatButton"));
    popUp->selectItemWithTag(tag);
    window->toggleFormat(popUp);
}

void DataWindowFixture::ChooseDestination(deviceRef writer) {
    ProjectWindowFixture::ChooseDestination(*window, writer);
}

uint32_t DataWindowFixture::PlugAndLaunch(platform::emulator::RecorderModel model,
                                          std::shared_ptr<platform::emulator::Medium> medium) {
    const uint32_t ref = Plug(std::move(model), std::move(medium));
    Launch();
    WaitForDiscs();
    return ref;
}

bool DataWindowFixture::Attached(const char* sheet) {
    return platform::kit::Sheet::isAttached(window->outlet<QDialog>(QString::fromLatin1(sheet)));
}

QPushButton* DataWindowFixture::Button(const char* name) {
    return window->outlet<QPushButton>(QString::fromLatin1(name));
}

void DataWindowFixture::ExpectIdle(deviceRef drive) {
    Until([&] { return !window->isBusy(); }, "window idle");
    EXPECT_EQ(DriveStatus(drive), gui::kDriveReady);
    EXPECT_FALSE(window->outline()->layoutIsBusy());
    EXPECT_FALSE(window->layoutsLockedForBurn());
    EXPECT_TRUE(window->outlet<QWidget>(QStringLiteral("layoutDstDriveButton"))->isEnabled());
    EXPECT_EQ(window->waitForThreadTimer, nullptr);
}

FS_Node* DataWindowFixture::Root() {
    return GetRootTreeNode(window->DLgetDataTreeRef());
}

FS_Node* DataWindowFixture::Child(FS_Node* folder, const char* title) {
    for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i)
        if (qstrcmp(GetTitleNode(GetChildNodeAtIndex(folder, i)), title) == 0)
            return GetChildNodeAtIndex(folder, i);
    return nullptr;
}

uint16_t DataWindowFixture::DriveStatus(deviceRef drive) {
    return gui::updatedDeviceList()->statusOfDevice(drive);
}

}  // namespace datawindowtest
