/*
 * Connects the CDDB status window to a session whose lookups run on detached threads. A request
 * shows the window and starts a worker; the session's reports come back on the main thread through
 * callbacks that reach the controller by way of a shared Link. Workers hold the session and the
 * callbacks hold the Link, so both may outlive the controller.
 */
#include "GUI/CDDB/FreeDBWindowController.h"

#include <QProgressBar>

#include "GUI/CDDB/CddbEntry.h"
#include "GUI/CDDB/CddbSession.h"
#include "GUI/CDDB/FreeDBControlLayout.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"

namespace gui {

using platform::kit::UserDefaults;

std::unique_ptr<FreeDBWindowController> cddbCtlr;

// What the workers' reports reach: the controller while it lives. Main thread only.
struct FreeDBWindowController::Link {
    FreeDBWindowController* owner = nullptr;
};

FreeDBWindowController::FreeDBWindowController(SocketLimits limits)
    : WindowController(kFreeDBControlLayout), link_(std::make_shared<Link>()) {
    registerFreeDBControlLayout();
    link_->owner = this;
    cddb::CddbSession::Reporter reporter{
        [](std::function<void()> work) {
            // Waiting for the work keeps the reports in the worker's order and tells the session
            // when one was dropped.
            return platform::kit::performOnMainThread(std::move(work), true);
        },
        [link = link_](const char* key) {
            if (link->owner != nullptr)
                link->owner->SetStatus(key);
        },
        [link = link_](const QString& name, const void* view) {
            if (link->owner != nullptr)
                platform::kit::NotificationCenter::defaultCenter().post(name, view);
        },
        [link = link_] {
            // A report can arrive after the controller is gone, and the window may never have been
            // loaded; neither case has anything to hide.
            FreeDBWindowController* owner = link->owner;
            if (owner == nullptr || !owner->isWindowLoaded())
                return;
            owner->window()->orderOut();
            platform::kit::setIndeterminate(
                owner->outlet<QProgressBar>(QStringLiteral("connectionIndicator")), false);
        },
    };
    // Server and port are read once here, so a changed setting takes effect only with a new
    // controller.
    const UserDefaults& defaults = UserDefaults::standard();
    session_ = std::make_shared<cddb::CddbSession>(
        defaults.stringForKey(PYQCDDBServerKey),
        static_cast<int>(defaults.integerForKey(PYQCDDBPortKey)), limits, std::move(reporter));
}

FreeDBWindowController::~FreeDBWindowController() {
    // The owner is cleared first, so a report still queued for the main thread finds null instead
    // of a destroyed controller. Cancelling then ends the worker's waits without joining it.
    link_->owner = nullptr;
    session_->cancel();
}

void FreeDBWindowController::SetStatus(const char* key) {
    outlet<platform::kit::TextField>(QStringLiteral("statusTextField"))
        ->setStringValue(GuiString(key));
}

void FreeDBWindowController::getCDDBInfoView(uint32_t drive, const void* audioTableView) {
    window()->makeKeyAndOrderFront();
    platform::kit::setIndeterminate(outlet<QProgressBar>(QStringLiteral("connectionIndicator")),
                                    true);
    // The thread's own reference keeps the session alive until the lookup returns, even when the
    // controller is released meanwhile.
    platform::kit::detachThread(
        [session = session_, drive, audioTableView] { session->lookup(drive, audioTableView); });
}

QVariantMap FreeDBWindowController::getCDDBDiscDict() const {
    return session_->discDict();
}

QVariantList FreeDBWindowController::getMultipleCddbAlbumArray() const {
    return session_->choices();
}

void FreeDBWindowController::clearCDDBDictAndArray() {
    session_->clearDiscDictAndTitles();
}

void FreeDBWindowController::multipleAlbumSelect(int n) {
    // Refusing a bad number here spares a thread; with three choices, 0 to 2 pass.
    if (n < 0 || n >= session_->choices().size())
        return;
    platform::kit::detachThread([session = session_, n] { session->readChoice(n); });
}

QString FreeDBWindowController::decodeString(const QString& text) {
    return cddb::decodeString(text);
}

}  // namespace gui
