#pragma once
// Project windows offscreen over emulated recorders: the application's drive list made as
// launch makes it (with a recording mount service), every text shown by its key, alerts and
// panels answered by script, timers scaled, and the reference windows and documents.

#include <QString>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "tests/GUI/DriveInfo/DriveInfoFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"
#include "tests/GUI/ProjectWindow/support/MediaRows.h"
#include "tests/GUI/ProjectWindow/support/ReferenceWindows.h"

class LayoutFileIO;

namespace gui {
class ProjectDocument;
}

namespace projectwindowtest {

// A recorder of a burn-check test: its name, model, blank medium and what an earlier burn
// left on it.
struct BurnCheckDisc {
    const char* name;
    platform::emulator::RecorderModel (*model)();
    platform::emulator::BlankKind kind;
    enum { Blank, Appendable, Closed } state;
};

class ProjectWindowFixture : public driveinfotest::DriveInfoFixture {
  public:
    // Switches buffer-underrun protection on in `window`'s shown options sheet, as a person
    // does where the drive has it. The drives' time runs a hundred times faster: a host not
    // scheduled for ten milliseconds leaves a drive a second without data, in which an
    // unprotected stream runs dry and the burn fails as a real one would.
    static void TakeUnderrunProtection(gui::BaseLayoutWinCtlr& window);
    // Chooses `writer` (a recorder or kImageFileDeviceRef) in `window`'s destination pop-up,
    // as the user does.
    static void ChooseDestination(gui::BaseLayoutWinCtlr& window, deviceRef writer);

  protected:
    ProjectWindowFixture();
    ~ProjectWindowFixture() override;

    // A window of kind T, loaded (and shown when `show`), owned by the test.
    template <class T>
    std::unique_ptr<T> OpenWindow(bool show = true) {
        auto controller = std::make_unique<T>();
        if (show)
            controller->showWindow();
        else
            controller->window();
        return controller;
    }
    // A new document of a chooser type name ("Data CD", ...) with its window shown; the
    // document controller owns it.
    gui::ProjectDocument* NewDocument(const QString& type);
    // The document of the project file at `path`, read and shown.
    gui::ProjectDocument* OpenDocument(const QString& path);
    // The first window of `document` as a reference window.
    static ReferenceWinCtlr* WindowOf(gui::ProjectDocument* document);
    // Serves the event loop until `done` holds (fails the test when it never does).
    static void Until(const std::function<bool()>& done, const char* what);
    // The burn log as it is once the appends asked for so far are done.
    QString BurnLog();
    // Plugs one recorder per disc, launches, burns an earlier session holding `sessionFile`
    // (closed where asked) on the used ones and waits until the drive list has read them all;
    // their refs by name.
    std::map<std::string, uint32_t> PlugRecorders(std::initializer_list<BurnCheckDisc> discs,
                                                  const char* sessionFile = "session/old.txt");
    // The drives of the burn-end rows: one recorder of `model` per recorder row, each with a
    // blank disc of `kind`, launched and read, with the result's texts the rows read.
    std::vector<BurnEndDrive> PlugBurnEndDrives(
        platform::emulator::RecorderModel (*model)() = platform::emulator::CdRecorderModel,
        platform::emulator::BlankKind kind = platform::emulator::BlankKind::CdR);
    // The drives of the media rows: one recorder per medium of kMediaRows, each holding a
    // blank disc of it, launched and read, with the result's texts the rows read.
    std::vector<MediumDrive> PlugMediaDrives();
    // Presses Burn in `window` with its chosen destination; the title of the alert it showed,
    // if any.
    QString PressBurn(gui::BaseLayoutWinCtlr& window);
    bool TrayIsOpen(uint32_t drive) const;
    // `file` names `drive` as its destination, by the identity the drive list shows, and no
    // image file.
    static void ExpectSavedDrive(const LayoutFileIO& file, deviceRef drive);

    testsupport::ScopedStringTables texts;
    platform::kit::AlertResponder alerts;
    platform::kit::PanelResponder panels;
};

}  // namespace projectwindowtest
