#pragma once
// The project window fixture for a test that owns one window of kind W (or of a kind derived
// from it): the program's documents registered, temporary folders, and the window waited
// idle at the end; the helpers every window's tests reach it through.

#include <QDialog>
#include <QPushButton>
#include <QString>

#include <map>
#include <memory>
#include <string>

#include "GUI/Documents/DocumentTypes.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"

namespace projectwindowtest {

template <class W>
class WindowFixture : public ProjectWindowFixture {
  protected:
    WindowFixture() {
        gui::registerProjectDocumentTypes();
        gui::tmpFolderMgr = std::make_unique<TempFolderMgr>(
            QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
    }
    ~WindowFixture() override {
        if (window != nullptr)
            Until([&] { return !window->isBusy() && platform::kit::liveWorkers() == 0; },
                  "window idle");
        window.reset();
        platform::kit::Pasteboard::clearDrags();
        gui::tmpFolderMgr.reset();
    }

    // A recorder holding `medium`, the drive list launched and the discs read.
    uint32_t PlugAndLaunch(platform::emulator::RecorderModel model,
                           std::shared_ptr<platform::emulator::Medium> medium) {
        const uint32_t ref = Plug(std::move(model), std::move(medium));
        Launch();
        WaitForDiscs();
        return ref;
    }
    // Chooses the destination through the pop-up, as the user does.
    void ChooseDestination(deviceRef writer) {
        ProjectWindowFixture::ChooseDestination(*window, writer);
    }
    bool Attached(const char* sheet) {
        return platform::kit::Sheet::isAttached(
            window->template outlet<QDialog>(QString::fromLatin1(sheet)));
    }
    QPushButton* Button(const char* name) {
        return window->template outlet<QPushButton>(QString::fromLatin1(name));
    }
    static uint16_t DriveStatus(deviceRef drive) {
        return gui::updatedDeviceList()->statusOfDevice(drive);
    }
    // The end of every refusal: drive ready, pop-up enabled, `layout` editable, nothing busy,
    // the wait-for-thread timer stopped.
    template <class Layout>
    void ExpectIdleWith(Layout& layout, deviceRef drive) {
        Until([&] { return !window->isBusy(); }, "window idle");
        EXPECT_EQ(DriveStatus(drive), gui::kDriveReady);
        EXPECT_FALSE(layout.layoutIsBusy());
        EXPECT_FALSE(window->layoutsLockedForBurn());
        EXPECT_TRUE(
            window->template outlet<QWidget>(QStringLiteral("layoutDstDriveButton"))->isEnabled());
        EXPECT_EQ(window->waitForThreadTimer, nullptr);
    }

    // Burn checks over the recorders in `refs` (see PlugRecorders): Burn pressed with `drive`
    // chosen answers the title of the alert it showed, if any.
    QString Burn(deviceRef drive) {
        ChooseDestination(drive);
        return PressBurn(*window);
    }
    QString Burn(const char* drive) { return Burn(refs.at(drive)); }
    bool TrayOpen(const char* drive) { return TrayIsOpen(refs.at(drive)); }
    void CancelOptions() { Button("BScancelBurnOptionsButton")->click(); }

    std::unique_ptr<W> window;
    std::map<std::string, uint32_t> refs;
};

}  // namespace projectwindowtest
