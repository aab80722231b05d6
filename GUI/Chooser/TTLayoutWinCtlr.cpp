/*
 * Drives the chooser window: hovering over a control opens a drawer that describes its kind, and
 * choosing a kind makes a new document and hides the window. A HoverForwarder on each control
 * feeds the tracking area, whose callback calls mouseEntered or mouseExited; these store the texts
 * and run a repeating timer, and trackingOnce shows the texts on its ticks. Choices arrive through
 * the actions added in the constructor and end in newDocumentOfType. The drawer checkbox, set from
 * a stored preference, switches the hover part off.
 */
#include "GUI/Chooser/TTLayoutWinCtlr.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLayout>

#include "GUI/Chooser/LayoutSelectLayout.h"
#include "GUI/Chooser/ProjectKinds.h"
#include "GUI/Chooser/VideoTSDocument.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/Preferences/PreferenceController.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TrackingArea.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"

namespace gui {
namespace {

using namespace platform::kit;

constexpr double kHoverSeconds = 1.0;
constexpr double kSplashSeconds = 3.0;

std::function<void()> g_splashProbe;

bool DrawerSwitchedOff() {
    return UserDefaults::standard().boolForKey(PYQNoPopUpDrawerKey);
}

// Keeps a control's hover rectangle on its frame as the layout moves it, and hands the
// control's own enter and leave events to the rectangles (the content view never sees the
// pointer while a control covers it).
class HoverForwarder final : public QObject {
  public:
    // The control is the parent, so the filter goes with it and nobody has to keep the pointer.
    HoverForwarder(QWidget* control, TrackingArea* tracking, int tag)
        : QObject(control), control_(control), tracking_(tracking), userData_(tag) {
        rect_ = tracking_->addTrackingRect(control->geometry(), userData_);
        control->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                // The old rectangle goes first, or the control would be tracked in two places;
                // rect_ then holds the new one's handle.
                tracking_->removeTrackingRect(rect_);
                rect_ = tracking_->addTrackingRect(control_->geometry(), userData_);
                break;
            case QEvent::Enter:
                // The centre lies inside the rectangle wherever the pointer came in, and
                // geometry() is in the content view's coordinates, as the rectangles are.
                tracking_->mouseMovedTo(control_->geometry().center());
                break;
            case QEvent::Leave:
                tracking_->mouseMovedTo(QPoint(), false);
                break;
            default:
                break;
        }
        // False lets the control handle the event as well.
        return false;
    }

  private:
    QWidget* control_;
    TrackingArea* tracking_;
    QVariant userData_;
    int rect_ = 0;
};

}  // namespace

TTLayoutWinCtlr::TTLayoutWinCtlr() : WindowController(kLayoutSelectLayout) {
    registerLayoutSelectLayout();
    for (const ProjectKind& kind : kProjectKinds) {
        // Pull-downs have no single type; their actions follow below.
        if (kind.documentType == nullptr)
            continue;
        const QString type = QString::fromLatin1(kind.documentType);
        addAction(QString::fromLatin1(kind.outlet),
                  [this, type](QObject*) { newDocumentOfType(type); });
    }
    addAction(QStringLiteral("mixedModeCDExtraBtn"), [this](QObject* s) { selectCustomCD(s); });
    addAction(QStringLiteral("vcdSVCDBtn"), [this](QObject* s) { selectVideoCD(s); });
    addAction(QStringLiteral("drawerDescCheckboxChanged"),
              [this](QObject* s) { drawerDescCheckboxChanged(s); });
}

// The observer and the timer both captured this, so neither may call back once the controller is
// gone.
TTLayoutWinCtlr::~TTLayoutWinCtlr() {
    NotificationCenter::defaultCenter().removeObserver(this);
    counter_ = 0;
    if (trackingTimer_ != nullptr)
        trackingTimer_->invalidate();
}

void TTLayoutWinCtlr::awakeFromNib() {
    // The chooser keeps its designed size: a stretched grid helps nobody.
    window()->layout()->setSizeConstraint(QLayout::SetFixedSize);
    window()->setClosesOnEscape(true);
    NotificationCenter::defaultCenter().addObserver(this, kPopUpButtonWillPopUpNotification,
                                                    nullptr,
                                                    [this](const Notification&) { closeDrawer(); });
    AddHoverRects();
    outlet<QCheckBox>(QStringLiteral("drawerCheckbox"))->setChecked(DrawerSwitchedOff());
    auto addItems = [](PopUpButton* button, const auto& items) {
        // Item 0 is the title, so the first added item gets index 1, which SelectPullDown counts
        // on.
        for (const PullDownItem& item : items) {
            button->addItemWithTitle(item.plain ? QString::fromLatin1(item.titleKey)
                                                : GuiString(item.titleKey));
            button->setItemIcon(button->count() - 1,
                                Bundle::main().image(QString::fromLatin1(item.image)));
        }
    };
    addItems(outlet<PopUpButton>(QStringLiteral("mixedModeCDExtraBtn")), kMixedModeItems);
    addItems(outlet<PopUpButton>(QStringLiteral("vcdSVCDBtn")), kVideoItems);
}

void TTLayoutWinCtlr::AddHoverRects() {
    auto* view = outlet<QWidget>(QStringLiteral("contentView"));
    tracking_ = new TrackingArea(view, [this](const QVariant& userData, bool entered) {
        if (entered)
            mouseEntered(userData.toInt());
        else
            mouseExited();
    });
    for (const ProjectKind& kind : kProjectKinds) {
        auto* control = outlet<QWidget>(QString::fromLatin1(kind.outlet));
        new HoverForwarder(control, tracking_, kind.tag);
    }
}

bool TTLayoutWinCtlr::windowShouldClose(Window&) {
    closeDrawer();
    return true;
}

void TTLayoutWinCtlr::windowWillClose(Window&) {
    if (onWindowClosed_)
        onWindowClosed_();
}

void TTLayoutWinCtlr::windowDidBecomeKey(Window& window) {
    // The preference may have changed in another window while this one was not key.
    if (&window == this->window())
        outlet<QCheckBox>(QStringLiteral("drawerCheckbox"))->setChecked(DrawerSwitchedOff());
}

void TTLayoutWinCtlr::closeDrawer() {
    if (auto* drawer = outlet<Drawer>(QStringLiteral("drawer")))
        drawer->close();
}

void TTLayoutWinCtlr::drawerDescCheckboxChanged(QObject* sender) {
    auto* checkbox = qobject_cast<QCheckBox*>(sender);
    if (checkbox == nullptr)
        return;
    // Through the preferences, so that their window shows the same.
    if (g_preferenceController != nullptr) {
        g_preferenceController->setNoPopUpDrawer(checkbox);
    } else {
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setBoolForKey(checkbox->isChecked(), PYQNoPopUpDrawerKey);
        defaults.synchronize();
    }
    // mouseEntered asks the checkbox only on entry, so a drawer already open is closed here.
    if (checkbox->isChecked())
        closeDrawer();
}

void TTLayoutWinCtlr::mouseEntered(int tag) {
    if (outlet<QCheckBox>(QStringLiteral("drawerCheckbox"))->isChecked())
        return;
    if (const ProjectKind* kind = projectKindWithTag(tag)) {
        // Only stored here; the labels change on the next timer tick, about a second later at
        // most.
        layoutType_ = GuiString(kind->titleKey);
        layoutDesc_ = GuiString(kind->descriptionKey);
    }
    startTrackingTimer();
}

void TTLayoutWinCtlr::mouseExited() {
    stopTrackingTimer();
    closeDrawer();
}

// Counts entries and keeps a single timer. When B is entered before A is left, the count goes 1,
// 2; leaving A then sets it back to 1 with the timer running, and leaving B stops the timer and
// sets 0.
void TTLayoutWinCtlr::startTrackingTimer() {
    ++counter_;
    if (trackingTimer_ != nullptr)
        return;
    // Repeating, so a move to another kind shows its texts on a later tick without a new timer.
    trackingTimer_ = Timer::scheduled(
        kHoverSeconds, true, [this](Timer&) { trackingOnce(); }, window(),
        Timer::Mode::DefaultOnly);
}

void TTLayoutWinCtlr::stopTrackingTimer() {
    // Another control was entered meanwhile: its hover goes on, though mouseExited closes the
    // drawer until the next tick.
    if (counter_ > 1) {
        counter_ = 1;
        return;
    }
    if (trackingTimer_ != nullptr) {
        trackingTimer_->invalidate();
        trackingTimer_ = nullptr;
        counter_ = 0;
    }
}

void TTLayoutWinCtlr::trackingOnce() {
    // A tick after the window was hidden must not open the drawer.
    if (trackingTimer_ == nullptr || !window()->isVisible()) {
        closeDrawer();
        return;
    }
    outlet<QLabel>(QStringLiteral("drawerTitle"))->setText(layoutType_);
    outlet<QLabel>(QStringLiteral("drawerDesc"))->setText(layoutDesc_);
    outlet<Drawer>(QStringLiteral("drawer"))->open();
}

Document* TTLayoutWinCtlr::newDocumentOfType(const QString& type) {
    // Ends the hover before the document opens. With a count above 1 the timer survives this, and
    // trackingOnce then finds the window hidden.
    mouseExited();
    Document* document = DocumentController::shared().openUntitledDocumentOfType(type, true);
    // When no document could be made, the chooser stays: it may be the only window.
    if (document != nullptr)
        window()->orderOut();
    return document;
}

// A null document, or one of a class that is no VideoTSDocument, fails the cast and nothing more
// is done.
void TTLayoutWinCtlr::newTSVideoCDLayout() {
    // Only the document just made becomes a DVD-Video disc, never an older current one.
    if (auto* document =
            dynamic_cast<VideoTSDocument*>(newDocumentOfType(QStringLiteral("Data CD"))))
        document->setAsVideoTSDoc();
}

void TTLayoutWinCtlr::OpenItem(const PullDownItem& item) {
    if (item.videoTS)
        newTSVideoCDLayout();
    else
        newDocumentOfType(QString::fromLatin1(item.documentType));
}

void TTLayoutWinCtlr::SelectPullDown(PopUpButton* button, const PullDownItem* items,
                                     int itemCount) {
    // Read before the reset to item 0 below, which would lose the choice.
    const int index = button->indexOfSelectedItem();
    mouseExited();
    button->setCurrentIndex(0);
    // The title item shows the picture of the kind chosen last.
    if (index > 0) {
        button->setItemText(0, QString());
        button->setItemIcon(0, button->itemIcon(index));
    }
    // In the video pull-down the SVCD item has index 2 and opens items[1]; index 0, the title,
    // opens nothing.
    if (index >= 1 && index <= itemCount)
        OpenItem(items[index - 1]);
}

void TTLayoutWinCtlr::selectCustomCD(QObject* sender) {
    // A sender of another class is ignored.
    if (auto* button = dynamic_cast<PopUpButton*>(sender))
        SelectPullDown(button, kMixedModeItems.data(), static_cast<int>(kMixedModeItems.size()));
}

void TTLayoutWinCtlr::selectVideoCD(QObject* sender) {
    if (auto* button = dynamic_cast<PopUpButton*>(sender))
        SelectPullDown(button, kVideoItems.data(), static_cast<int>(kVideoItems.size()));
}

void TTLayoutWinCtlr::setSplashProbe(std::function<void()> probe) {
    g_splashProbe = std::move(probe);
}

void TTLayoutWinCtlr::showSplashWindow(std::function<void()> whenDone) {
    auto* splash = outlet<Window>(QStringLiteral("splashScreenPanel"));
    splash->center();
    splash->makeKeyAndOrderFront();
    // Painted before the wait; a timer holds the 3 seconds, so events are served meanwhile.
    splash->repaint();
    if (g_splashProbe)
        g_splashProbe();
    // Fires once, unlike the hover timer. The callback holds a bare pointer to the splash, so the
    // timer is tied to that panel.
    Timer::scheduled(
        kSplashSeconds, false,
        [splash, whenDone = std::move(whenDone)](Timer&) {
            // Hidden first, so that whenDone runs with the splash gone.
            splash->orderOut();
            if (whenDone)
                whenDone();
        },
        splash);
}

}  // namespace gui
