#include "tests/GUI/MixedWindow/MixedWindowFixture.h"

#include <QDialog>

#include "Engine/Audio/AudioFileHeaders.h"
#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/Documents/DocumentTypes.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/LayoutNotifications.h"
#include "GUI/ProjectWindow/StoredDestination.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"

namespace mixedwindowtest {

namespace {
constexpr uint32_t kSecondBytes = 176400;
}

std::string Wave(const std::string& samples) {
    WaveHeader header{};
    FillWaveHeader(&header, static_cast<uint32_t>(WaveHeader::kBytes + samples.size()));
    return std::string(reinterpret_cast<const char*>(header.bytes), WaveHeader::kBytes) + samples;
}

MixedWindowFixture::MixedWindowFixture() {
    gui::registerProjectDocumentTypes();
    gui::tmpFolderMgr =
        std::make_unique<TempFolderMgr>(QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
}

MixedWindowFixture::~MixedWindowFixture() {
    if (window != nullptr)
        Until([&] { return !window->isBusy() && platform::kit::liveWorkers() == 0; },
              "window idle");
    window.reset();
    gui::tmpFolderMgr.reset();
}

void MixedWindowFixture::LoadData() {
    dir.WriteFile("data/readme.txt", "the data part\n");
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 11 + i / 999) & 0xFF);
    dir.WriteFile("data/Folder/numbers.bin", big);
    window->DLloadNewDataTree(projectwindowtest::TreeOfFolder(dir.Path() / "data", "MIXED"));
}

void MixedWindowFixture::AddTracks(int count, int seconds) {
    gui::AudioLayoutCtlr* list = window->audioList();
    for (int n = 1; n <= count; ++n) {
        std::string samples(size_t{kSecondBytes} * static_cast<size_t>(seconds), '\0');
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<char>(i * 5 + i / 701 + static_cast<size_t>(n) * 29);
        pcm.push_back(samples);
        const auto path = dir.WriteFile("track" + std::to_string(n) + ".wav", Wave(samples));
        FS_Node* node = initNode(path.c_str(), path.filename().c_str(), nullptr, false);
        list->insertTrack(node, -1);
        list->setupNodeInfo(node);
        list->post(gui::PYQ_TracksAddedNotification);
    }
    list->reloadTable();
}

void MixedWindowFixture::ChooseDestination(deviceRef writer) {
    auto* popUp =
        window->outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    const gui::DeviceListManager& drives = *gui::updatedDeviceList();
    const int index = writer == kImageFileDeviceRef ? drives.indexOfCDImageWriter()
                                                    : drives.getIndexOfDeviceByRef(writer);
    popUp->selectItemAtIndex(gui::popUpItemOfDrive(drives, index));
    window->LayoutUpdateDrive(popUp);
}

uint32_t MixedWindowFixture::PlugAndLaunch(std::shared_ptr<platform::emulator::Medium> medium) {
    const uint32_t ref = Plug(platform::emulator::CdRecorderModel(), std::move(medium));
    Launch();
    WaitForDiscs();
    return ref;
}

bool MixedWindowFixture::Attached(const char* sheet) {
    return platform::kit::Sheet::isAttached(window->outlet<QDialog>(QString::fromLatin1(sheet)));
}

QPushButton* MixedWindowFixture::Button(const char* name) {
    return window->outlet<QPushButton>(QString::fromLatin1(name));
}

uint16_t MixedWindowFixture::DriveStatus(deviceRef drive) {
    return gui::updatedDeviceList()->statusOfDevice(drive);
}

QString MixedWindowFixture::PressBurn() {
    const size_t before = alerts.shown().size();
    window->BSburnDisc(nullptr);
    Settle(50);
    return alerts.shown().size() > before ? alerts.shown().back().title : QString();
}

}  // namespace mixedwindowtest
