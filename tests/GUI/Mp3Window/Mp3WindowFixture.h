#pragma once
// The MP3 CD window offscreen over emulated recorders: the project window fixture with the
// program's "MP3 CD" document, sox-made sources, drops handed to the model as a drop would,
// and the build tree's resources (they hold the built Play.exe).

#include <QMimeData>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>

#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"
#include "GUI/Mp3Window/Mp3WinCtlr.h"
#include "tests/GUI/ProjectWindow/support/WindowFixture.h"

namespace mp3windowtest {

class Mp3WindowFixture : public projectwindowtest::WindowFixture<gui::Mp3WinCtlr> {
  protected:
    ~Mp3WindowFixture() override;

    gui::Mp3WinCtlr& NewWindow();
    // The window under test: the test's own, or the one a document made.
    gui::Mp3WinCtlr& Win() { return window != nullptr ? *window : *documentWindow; }
    gui::Mp3LayoutCtlr& Model() { return *Win().layoutModel(); }

    // A 44.1 kHz stereo tone of `seconds` made by sox at `relative` below the test's folder.
    std::filesystem::path Tone(const std::string& relative, double seconds = 1.0);
    // An MP3 file of `bytes` at `relative`: silent MPEG-1 Layer III frames, the last one cut.
    std::filesystem::path Mp3(const std::string& relative, size_t bytes = 5 * 417);
    QString PathOf(const std::string& relative) const;
    // Drops `paths` (relative) onto `target` (null: the root) as a file drag; false when
    // validation refused it.
    bool DropFiles(const QStringList& relativePaths, FS_Node* target = nullptr);
    static std::unique_ptr<QMimeData> FilesDrag(const QStringList& absolutePaths);

    // The window helpers on Win().
    void ChooseDestination(deviceRef writer) {
        ProjectWindowFixture::ChooseDestination(Win(), writer);
    }
    bool Attached(const char* sheet);
    QPushButton* Button(const char* name);
    FS_Node* Root();
    static FS_Node* Child(FS_Node* folder, const char* title);
    static QStringList Titles(FS_Node* folder);
    // The titles of the play list, in order.
    QStringList PlayList();

    gui::Mp3WinCtlr* documentWindow = nullptr;
};

}  // namespace mp3windowtest
