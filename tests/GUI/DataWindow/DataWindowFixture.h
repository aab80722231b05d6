#pragma once
// The data disc window offscreen over emulated recorders: the project window fixture with
// the program's "Data CD" document, a fixture tree and helpers to reach the window's state.

#include <QString>

#include <filesystem>

#include "GUI/DataWindow/DataWinCtlr.h"
#include "tests/GUI/ProjectWindow/support/WindowFixture.h"

namespace datawindowtest {

class DataWindowFixture : public projectwindowtest::WindowFixture<gui::DataWinCtlr> {
  protected:
    // A shown data window (owned by the test, idle-waited at the end).
    gui::DataWinCtlr& NewWindow();
    // The window's layout becomes the items below `folder` of the test's folder.
    void LoadFolder(const std::string& folder);
    // The fixture tree: nested folders, non-ASCII names and a 3 MB file, below "fixture".
    void WriteFixtureTree();
    // Chooses the format in its pop-up, as the user does.
    void ChooseFormat(int tag);
    // The end of every refusal, with the outline editable.
    void ExpectIdle(deviceRef drive);
    FS_Node* Root();
    static FS_Node* Child(FS_Node* folder, const char* title);
};

}  // namespace datawindowtest
