#pragma once
// The data disc window offscreen over emulated recorders: the project window fixture with
// the program's "Data CD" document, a fixture tree and helpers to reach the window's state.

#include <QPushButton>
#include <QString>

#include <filesystem>
#include <memory>

#include "GUI/DataWindow/DataWinCtlr.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"

namespace datawindowtest {

class DataWindowFixture : public projectwindowtest::ProjectWindowFixture {
  protected:
    DataWindowFixture();
    ~DataWindowFixture() override;

    // A shown data window (owned by the test, idle-waited at the end).
    gui::DataWinCtlr& NewWindow();
    // The window's layout becomes the items below `folder` of the test's folder.
    void LoadFolder(const std::string& folder);
    // The fixture tree: nested folders, non-ASCII names and a 3 MB file, below "fixture".
    void WriteFixtureTree();
    // Chooses the format in its pop-up, as the user does.
    void ChooseFormat(int tag);
    // Chooses the destination through the pop-up, as the user does.
    void ChooseDestination(deviceRef writer);
    // A recorder holding `medium`, the drive list launched and the discs read.
    uint32_t PlugAndLaunch(platform::emulator::RecorderModel model,
                           std::shared_ptr<platform::emulator::Medium> medium);
    bool Attached(const char* sheet);
    QPushButton* Button(const char* name);
    // The end of every refusal: drive ready, pop-up enabled, layout editable, nothing busy,
    // the wait-for-thread timer stopped.
    void ExpectIdle(deviceRef drive);
    FS_Node* Root();
    static FS_Node* Child(FS_Node* folder, const char* title);
    uint16_t DriveStatus(deviceRef drive);

    std::unique_ptr<gui::DataWinCtlr> window;
};

}  // namespace datawindowtest
