#pragma once
// The project-type chooser: one control per project kind, a drawer describing the kind under
// the pointer, and the splash panel shown at launch.

#include <QPointer>
#include <QString>

#include <functional>

#include "Platform/Kit/Widgets/Windows/WindowController.h"

class QAbstractButton;
class QLabel;

namespace platform::kit {
class Document;
class Drawer;
class PopUpButton;
class Timer;
class TrackingArea;
}  // namespace platform::kit

namespace gui {

struct PullDownItem;

inline const QString kLayoutSelectLayout = QStringLiteral("LayoutSelect");

class TTLayoutWinCtlr final : public platform::kit::WindowController {
  public:
    TTLayoutWinCtlr();
    ~TTLayoutWinCtlr() override;

    void awakeFromNib() override;
    bool windowShouldClose(platform::kit::Window& window) override;
    void windowDidBecomeKey(platform::kit::Window& window) override;
    void windowWillClose(platform::kit::Window& window) override;
    bool shouldCloseDocument() const { return false; }
    // Told when the user closed the chooser's window.
    void setOnWindowClosed(std::function<void()> handler) { onWindowClosed_ = std::move(handler); }

    void closeDrawer();
    void drawerDescCheckboxChanged(QObject* sender);
    // The pointer entered (or left) the hover rectangle of the control with `tag`.
    void mouseEntered(int tag);
    void mouseExited();
    void startTrackingTimer();
    void stopTrackingTimer();
    void trackingOnce();
    platform::kit::TrackingArea* trackingArea() const { return tracking_; }
    bool isTrackingTimerRunning() const { return !trackingTimer_.isNull(); }

    // The new document, or null when none could be made (the chooser then stays shown).
    platform::kit::Document* newDocumentOfType(const QString& type);
    void newTSVideoCDLayout();
    void selectCustomCD(QObject* sender);
    void selectVideoCD(QObject* sender);

    // Shows the splash panel for 3 seconds, then takes it down and calls `whenDone`. The main
    // thread goes on serving events meanwhile; destroying the chooser cancels both.
    void showSplashWindow(std::function<void()> whenDone = {});
    // Called while the splash is up, before it is taken down (tests look at it then).
    static void setSplashProbe(std::function<void()> probe);

  private:
    void AddHoverRects();
    void SelectPullDown(platform::kit::PopUpButton* button, const PullDownItem* items,
                        int itemCount);
    void OpenItem(const PullDownItem& item);

    QPointer<platform::kit::Timer> trackingTimer_;
    int counter_ = 0;
    QString layoutType_;
    QString layoutDesc_;
    platform::kit::TrackingArea* tracking_ = nullptr;
    std::function<void()> onWindowClosed_;
};

}  // namespace gui
