#pragma once
// The application delegate: the order of launch and quit, the application-wide windows, the
// device layer's start and stop, documents handed over at launch, and the menu's actions.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "GUI/Services/SharedState.h"
#include "Platform/Kit/Widgets/Application/Application.h"

namespace gui {

class AboutPanel;
class TTLayoutWinCtlr;

class AppController final : public platform::kit::AppDelegate {
  public:
    // Registers the settings' defaults and zeroes numberOfDrivesErasing; before the delegate
    // exists.
    static void initialize();

    AppController();
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    void applicationWillFinishLaunching() override;
    bool applicationOpenFile(const QString& path) override;
    void applicationDidFinishLaunching() override;
    // Winds up at once unless a drive is being erased or a track extracted.
    TerminateReply applicationShouldTerminate() override;
    // Winds up, also when no question came first (the program ended by exit()).
    void applicationWillTerminate() override;
    static bool applicationShouldOpenUntitledFile() { return false; }

    void startProgram();
    // Calls `handler` once the launch is through (the splash over, the first window shown).
    void whenLaunched(std::function<void()> handler);
    TTLayoutWinCtlr* getLayoutCtlr() const { return layoutCtlr_.get(); }
    AboutPanel* aboutPanel() const { return aboutPanel_.get(); }

    void newDocument();
    void showAbout();
    void showPreferencePanel();
    void viewLogFile();
    void clearLogFile();
    void showDeviceInfoPanel();
    void showDBUpdaterPanel();
    void showDiscInfoPanel();
    void showErasePanel();

  private:
    void CreateChooser();
    // The launch's steps after the splash.
    void FinishLaunching();
    // The temporary folders, unless they exist: before any file handed over at launch opens.
    void MakeTemporaryFolders();
    // Gives back the exclusive hold of every drive.
    void ReleaseDrives();
    // Ends the device layer and lets go of the windows and services the program holds, so
    // that they go before what they use; a second call finds nothing left.
    void WindUp();

    std::unique_ptr<TTLayoutWinCtlr> layoutCtlr_;
    std::unique_ptr<AboutPanel> aboutPanel_;
    bool m_bOpenedByFileDClick = false;
    bool deviceLayerStarted_ = false;
    bool terminating_ = false;
    bool launched_ = false;
    std::function<void()> onLaunched_;
    // Ends the delegate's queued calls with it.
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

}  // namespace gui
